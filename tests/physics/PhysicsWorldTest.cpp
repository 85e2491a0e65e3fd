#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "PhysicsFixture.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoints.h"
#include "physics/PhysicsShapeCircle.h"
#include "physics/chipmunk/PhysicsBodyInfo.h"
#include "physics/chipmunk/PhysicsWorldInfo.h"

namespace kiln {
namespace {

class PhysicsWorldTest : public test::PhysicsFixture {
public:
    // A free body at rest at the origin: its fall tells how the world stepped.
    PhysicsBody* probe() {
        PhysicsBody* body = PhysicsBody::create(1, 1);
        addBodyNode(body, Vec2::ZERO);
        return body;
    }
};

// The fall after steps of dt1, dt2, ... from rest (the library moves by the
// velocity it had, then applies gravity).
float fallAfter(std::initializer_list<double> steps) {
    double v = 0;
    double y = 0;
    for (double dt : steps) {
        y += v * dt;
        v += -98 * dt;
    }
    return static_cast<float>(y);
}

TEST_F(PhysicsWorldTest, NewWorldHasTheDefaults) {
    EXPECT_EQ(world->getGravity(), Vec2(0, -98));
    EXPECT_FLOAT_EQ(world->getSpeed(), 1);
    EXPECT_EQ(world->getUpdateRate(), 1);
    EXPECT_EQ(world->getSubsteps(), 1);
    EXPECT_TRUE(world->isAutoStep());
    EXPECT_EQ(world->getDebugDrawMask(), PhysicsWorld::DEBUGDRAW_NONE);
    EXPECT_TRUE(world->getAllBodies().empty());
    EXPECT_EQ(&world->getScene(), scene);
    EXPECT_EQ(Scene::g_physicsSceneCount, 1);
}

// The library announces itself on standard output when a process makes its
// first space; a fresh run of this program shows that the line stays out.
TEST(PhysicsWorldOutputTest, TheLibraryBannerStaysOutOfTheOutput) {
    const std::string command =
        "/proc/" + std::to_string(getpid()) + "/exe --gtest_filter=PhysicsWorldTest.NewWorldHasTheDefaults 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, child)) {
        output += buffer;
    }
    EXPECT_EQ(pclose(child), 0);
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("cpSpace"), std::string::npos) << output;
}

TEST_F(PhysicsWorldTest, UpdateRateSubstepsAndSpeedShapeTheSteps) {
    PhysicsBody* body = probe();
    world->setUpdateRate(3);
    updates(2);
    EXPECT_EQ(body->getVelocity().y, 0);  // gathered, not stepped
    updates(1);
    EXPECT_NEAR(body->getVelocity().y, -98 * 0.05f, 1e-4f);

    // More than one substep resets the rate to 1.
    body->getNode()->setPosition(Vec2::ZERO);
    body->setVelocity(Vec2::ZERO);
    world->setSubsteps(4);
    EXPECT_EQ(world->getUpdateRate(), 1);
    updates(1);
    EXPECT_NEAR(body->getPosition().y, fallAfter({1 / 240.0, 1 / 240.0, 1 / 240.0, 1 / 240.0}), 1e-5f);

    // Speed scales the time; a negative speed is ignored, zero stops time.
    body->getNode()->setPosition(Vec2::ZERO);
    body->setVelocity(Vec2::ZERO);
    world->setSubsteps(1);
    world->setSpeed(2);
    world->setSpeed(-1);
    EXPECT_FLOAT_EQ(world->getSpeed(), 2);
    updates(1);
    EXPECT_NEAR(body->getVelocity().y, -98 / 30.0f, 1e-4f);
    world->setSpeed(0);
    const Vec2 before = body->getPosition();
    updates(3);
    EXPECT_EQ(body->getPosition(), before);

    world->setUpdateRate(0);
    world->setSubsteps(0);
    EXPECT_EQ(world->getUpdateRate(), 1);
    EXPECT_EQ(world->getSubsteps(), 1);
}

TEST_F(PhysicsWorldTest, StepOnlyActsWithAutoStepOff) {
    PhysicsBody* body = probe();
    world->setUpdateRate(2);
    updates(1);  // half of an automatic step gathered
    world->step(0.1f);
    EXPECT_EQ(body->getVelocity().y, 0);
    world->setAutoStep(false);
    world->setSpeed(3);
    world->setSubsteps(5);
    world->step(0.1f);
    EXPECT_NEAR(body->getVelocity().y, -9.8f, 1e-4f);
    // Scene updates no longer step the world, and the gathered half step stays.
    updates(5);
    EXPECT_NEAR(body->getVelocity().y, -9.8f, 1e-4f);
    world->setAutoStep(true);
    world->setSpeed(1);
    world->setSubsteps(1);
    world->setUpdateRate(2);
    updates(1);
    EXPECT_NEAR(body->getVelocity().y, -9.8f - 98 * (2 / 60.0f), 1e-3f);
}

TEST_F(PhysicsWorldTest, BodiesMoveBetweenWorldsAndLeaveWithTheirJoints) {
    Scene* other = Scene::createWithPhysics();
    PhysicsBody* a = PhysicsBody::createCircle(5);
    PhysicsBody* b = PhysicsBody::createCircle(5);
    PhysicsBody* c = PhysicsBody::createCircle(5);
    addBodyNode(a, Vec2(100, 100));
    addBodyNode(b, Vec2(150, 100));
    addBodyNode(c, Vec2(200, 100));
    a->setTag(7);
    EXPECT_EQ(world->getBody(7), a);
    EXPECT_EQ(world->getBody(8), nullptr);

    other->getPhysicsWorld()->addBody(c);
    EXPECT_EQ(c->getWorld(), other->getPhysicsWorld());
    EXPECT_EQ(world->getAllBodies().size(), 2);

    PhysicsJoint* ab = PhysicsJointPin::construct(a, b, Vec2(125, 100));
    world->addJoint(ab);
    EXPECT_EQ(b->getJoints().size(), 1u);
    world->removeBody(7);
    EXPECT_EQ(a->getWorld(), nullptr);
    EXPECT_TRUE(b->getJoints().empty());  // the joint went with its body
    EXPECT_TRUE(world->getAllJoints().empty());
    world->removeBody(7);  // nothing left with that tag
}

TEST_F(PhysicsWorldTest, DisabledBodiesAreListedButOutOfTheSpace) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    body->setEnable(false);
    addBodyNode(body, Vec2(100, 100));
    EXPECT_EQ(world->getAllBodies().size(), 1);
    EXPECT_FALSE(body->getInfo()->isInSpace());
    EXPECT_EQ(world->getShape(Vec2(100, 100)), nullptr);
    updates(10);
    EXPECT_EQ(body->getPosition(), Vec2(100, 100));
    body->setEnable(true);
    EXPECT_TRUE(body->getInfo()->isInSpace());
    EXPECT_EQ(world->getShape(Vec2(100, 100)), body->getFirstShape());
    updates(10);
    EXPECT_LT(body->getPosition().y, 100);
}

TEST_F(PhysicsWorldTest, AMovedStaticBodyIsFoundWhereItNowIs) {
    PhysicsBody* wall = PhysicsBody::createBox(Size(20, 20));
    wall->setDynamic(false);
    Node* node = addBodyNode(wall, Vec2(100, 100));
    EXPECT_EQ(world->getShape(Vec2(100, 100)), wall->getFirstShape());
    node->setPosition(400, 400);
    EXPECT_EQ(world->getShape(Vec2(100, 100)), nullptr);
    EXPECT_EQ(world->getShape(Vec2(400, 400)), wall->getFirstShape());
}

TEST_F(PhysicsWorldTest, MissingObjectsAreIgnored) {
    world->addBody(nullptr);
    world->removeBody(nullptr);
    world->addJoint(nullptr);
    world->removeJoint(nullptr);
    world->addShape(nullptr);
    world->removeShape(nullptr);
    PhysicsJoint::destroy(nullptr);
    EXPECT_TRUE(world->getAllBodies().empty());
    PhysicsBody* body = PhysicsBody::create();
    EXPECT_EQ(body->addShape(nullptr), nullptr);
    body->removeShape(nullptr);
    body->removeShape(42);
    // A contact needs both shapes; the world's callbacks then leave the pair alone.
    EXPECT_EQ(PhysicsContact::construct(nullptr, nullptr), nullptr);
    EXPECT_EQ(PhysicsContact::construct(PhysicsShapeCircle::create(1), nullptr), nullptr);
}

TEST_F(PhysicsWorldTest, DestroyingTheSceneLeavesItsBodiesFree) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    body->retain();
    addBodyNode(body, Vec2(100, 100));
    scene->release();
    scene = nullptr;
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(Scene::g_physicsSceneCount, 0);
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_FALSE(body->getInfo()->isInSpace());
    EXPECT_EQ(body->getReferenceCount(), 1u);
    body->release();
}

} // namespace
} // namespace kiln
