#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "director/Director.h"
#include "physics/PhysicsDebugDraw.h"
#include "physics/PhysicsJoints.h"
#include "physics/PhysicsShapeCircle.h"
#include "scene/DrawNode.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

// One point is one pixel, the origin at the bottom left of the 960x640 frame.
class PhysicsDebugDrawTest : public test::PhysicsFixture {
public:
    PhysicsDebugDrawTest() : PhysicsFixture(true) {
        env.director()->setProjection(Director::Projection::_2D);
        env.director()->runWithScene(scene);
        world->setGravity(Vec2::ZERO);
        frame();  // the scene enters and starts its updates
    }

    void frame() { env.step(1.0f / 60); }

    static bool reddish(int x, int y) {
        const test::Pixel p = test::readPixel(x, y);
        return p.r > 40 && p.g < 20 && p.b < 20;
    }
    static bool dark(int x, int y) {
        const test::Pixel p = test::readPixel(x, y);
        return p.r < 10 && p.g < 10 && p.b < 10;
    }
    static bool greenish(int x, int y) {
        const test::Pixel p = test::readPixel(x, y);
        return p.g > 200 && p.r < 60;
    }
};

TEST_F(PhysicsDebugDrawTest, ShapesAreOutlinedUntilTheMaskIsCleared) {
    PhysicsBody* box = PhysicsBody::createBox(Size(100, 100));
    addBodyNode(box, Vec2(200, 300));
    frame();
    EXPECT_TRUE(dark(200, 300));  // mask 0 draws nothing

    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_SHAPE);
    frame();
    EXPECT_TRUE(reddish(200, 300));  // the translucent fill
    EXPECT_TRUE(reddish(249, 300));  // the outline
    EXPECT_TRUE(dark(260, 300));

    // Mask 0 takes the draw node out of the scene; a new mask makes a new one.
    const ssize_t children = scene->getChildrenCount();
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_NONE);
    EXPECT_EQ(scene->getChildrenCount(), children - 1);
    frame();
    EXPECT_TRUE(dark(200, 300));
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_ALL);
    frame();
    EXPECT_TRUE(reddish(200, 300));

    // Once no body remains, the last outline does not linger.
    world->removeAllBodies();
    frame();
    EXPECT_TRUE(dark(200, 300));
}

TEST_F(PhysicsDebugDrawTest, DisabledBodiesAndMaskedKindsAreLeftOut) {
    PhysicsBody* a = PhysicsBody::createCircle(20);
    PhysicsBody* b = PhysicsBody::createCircle(20);
    addBodyNode(a, Vec2(100, 100));
    addBodyNode(b, Vec2(300, 100));
    b->setEnable(false);
    world->addJoint(PhysicsJointDistance::construct(a, b, Vec2(), Vec2()));
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_SHAPE);
    frame();
    EXPECT_TRUE(reddish(100, 100));
    EXPECT_TRUE(dark(300, 100));
    EXPECT_TRUE(dark(200, 100));  // no joint line

    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_JOINT);
    frame();
    EXPECT_FALSE(reddish(100, 100));
    EXPECT_TRUE(greenish(100, 100));  // the joint's end points
    EXPECT_FALSE(dark(200, 100));     // and the line between them
}

TEST_F(PhysicsDebugDrawTest, OffsetCirclesTurnWithTheirBody) {
    PhysicsBody* body = PhysicsBody::createCircle(5, PHYSICSBODY_MATERIAL_DEFAULT, Vec2(20, 0));
    Node* node = addBodyNode(body, Vec2(300, 300));
    node->setRotation(-90);  // a quarter turn counter-clockwise
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_SHAPE);
    frame();
    EXPECT_TRUE(reddish(300, 320));
    EXPECT_TRUE(dark(320, 300));
}

} // namespace
} // namespace kiln
