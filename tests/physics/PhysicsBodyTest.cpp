#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "PhysicsFixture.h"
#include "physics/PhysicsJoints.h"
#include "physics/PhysicsShapeCircle.h"
#include "physics/PhysicsShapeEdge.h"
#include "physics/PhysicsShapePolygon.h"
#include "physics/chipmunk/PhysicsBodyInfo.h"

namespace kiln {
namespace {

class PhysicsBodyTest : public test::PhysicsFixture {};

PhysicsShapeCircle* circleOfMass(float mass) {
    // Density chosen so that the unit circle weighs `mass`.
    return PhysicsShapeCircle::create(1, PhysicsMaterial(mass / PhysicsShapeCircle::calculateArea(1), 0, 0));
}

TEST_F(PhysicsBodyTest, MassAndMomentFollowTheShapesAddedAndRemoved) {
    PhysicsBody* body = PhysicsBody::create();
    EXPECT_FLOAT_EQ(body->getMass(), 1);
    EXPECT_FLOAT_EQ(body->getMoment(), 200);

    PhysicsShape* three = body->addShape(circleOfMass(3));
    EXPECT_NEAR(body->getMass(), 3, 1e-5f);  // the placeholder is replaced, not added to
    EXPECT_NEAR(body->getMoment(), three->getMoment(), 1e-4f);
    PhysicsShape* two = body->addShape(circleOfMass(2));
    EXPECT_NEAR(body->getMass(), 5, 1e-5f);
    EXPECT_EQ(body->addShape(two), two);  // a shape it already has changes nothing
    EXPECT_NEAR(body->getMass(), 5, 1e-5f);
    EXPECT_NEAR(body->getInfo()->getLibraryMass(), 5, 1e-5);

    body->removeShape(three);
    EXPECT_NEAR(body->getMass(), 2, 1e-5f);
    body->removeShape(two);
    EXPECT_FLOAT_EQ(body->getMass(), 1);  // back to the placeholder
    EXPECT_FLOAT_EQ(body->getMoment(), 200);
    EXPECT_EQ(body->getFirstShape(), nullptr);

    // Infinity is absorbing; minus infinity is ignored.
    body->addMass(PHYSICS_INFINITY);
    EXPECT_EQ(body->getMass(), PHYSICS_INFINITY);
    body->addMass(5);
    EXPECT_EQ(body->getMass(), PHYSICS_INFINITY);
    body->addMass(-PHYSICS_INFINITY);
    EXPECT_EQ(body->getMass(), PHYSICS_INFINITY);
    body->setMass(0);
    EXPECT_EQ(body->getMass(), PHYSICS_INFINITY);
    body->setMass(4);
    EXPECT_FLOAT_EQ(body->getMass(), 4);
    EXPECT_NEAR(body->getInfo()->getLibraryMass(), 4, 1e-6);
}

TEST_F(PhysicsBodyTest, ValuesTheLibraryRefusesAreHeldBackInsteadOfEndingTheProcess) {
    // Infinite mass on a moving body, a zero or negative moment, resting
    // outside a space: each would end the process inside the library.
    PhysicsBody* body = PhysicsBody::create(PHYSICS_INFINITY, PHYSICS_INFINITY);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getMass(), PHYSICS_INFINITY);
    body->setMoment(0);
    body->setMoment(-5);
    EXPECT_FLOAT_EQ(body->getMoment(), -5);
    body->setMass(2);
    EXPECT_NEAR(body->getInfo()->getLibraryMass(), 2, 1e-6);
    EXPECT_GT(body->getInfo()->getLibraryMoment(), 0);
    body->setResting(true);
    EXPECT_FALSE(body->isResting());

    // In a world the body can rest, and wakes when asked.
    addBodyNode(body, Vec2(100, 100));
    body->setResting(true);
    EXPECT_TRUE(body->isResting());
    body->setResting(false);
    EXPECT_FALSE(body->isResting());

    // An infinite mass keeps a body where it is: no fall, no forces.
    PhysicsBody* heavy = PhysicsBody::create();
    heavy->addShape(PhysicsShapeCircle::create(5, PhysicsMaterial(PHYSICS_INFINITY, 0, 0)));
    EXPECT_EQ(heavy->getMass(), PHYSICS_INFINITY);
    addBodyNode(heavy, Vec2(300, 300));
    heavy->applyForce(Vec2(1000, 0));
    updates(30);
    EXPECT_EQ(heavy->getPosition(), Vec2(300, 300));
}

// The library keeps jointed bodies in one resting group; a body put to rest
// apart from an awake body it is jointed to ended the process at the next step.
TEST_F(PhysicsBodyTest, ABodyRestsWithTheBodiesItsJointsReach) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            world->setGravity(Vec2::ZERO);  // nothing wakes the group again by itself
            PhysicsBody* first = PhysicsBody::createCircle(5);
            PhysicsBody* middle = PhysicsBody::createCircle(5);
            PhysicsBody* last = PhysicsBody::createCircle(5);
            PhysicsBody* apart = PhysicsBody::createCircle(5);
            PhysicsBody* ground = PhysicsBody::createBox(Size(10, 10));
            ground->setDynamic(false);
            addBodyNode(first, Vec2(100, 200));
            addBodyNode(middle, Vec2(150, 200));
            addBodyNode(last, Vec2(200, 200));
            addBodyNode(apart, Vec2(400, 200));
            addBodyNode(ground, Vec2(150, 100));
            world->addJoint(PhysicsJointPin::construct(first, middle, Vec2(125, 200)));
            world->addJoint(PhysicsJointSpring::construct(middle, last, Vec2(), Vec2(), 10, 1));
            world->addJoint(PhysicsJointPin::construct(ground, middle, Vec2(150, 150)));
            updates(3);
            middle->setResting(true);
            updates(10);
            const bool grouped = first->isResting() && middle->isResting() && last->isResting();
            const bool alone = !apart->isResting() && !ground->isResting();
            last->setResting(false);  // waking one wakes the group
            updates(3);
            const bool woken = !first->isResting() && !middle->isResting();
            std::exit(grouped && alone && woken ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A jointed partner that is out of the simulation (disabled, or gone from the
// world) in the frame the body is put to rest is not gathered into its rest:
// the library would reach into a space it is not in. Run in a child process,
// which gathering it would kill.
TEST_F(PhysicsBodyTest, ABodyRestsApartFromAPartnerOutOfTheSimulation) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void(PhysicsBody* partner)> takeOut;
        std::function<void(PhysicsBody* partner)> bringBack;
    };
    const std::vector<Case> cases = {
        {"disabled", [](PhysicsBody* p) { p->setEnable(false); }, [](PhysicsBody* p) { p->setEnable(true); }},
        {"fixed", [](PhysicsBody* p) { p->setDynamic(false); }, [](PhysicsBody* p) { p->setDynamic(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                world->setGravity(Vec2::ZERO);
                PhysicsBody* body = PhysicsBody::createCircle(5);
                PhysicsBody* partner = PhysicsBody::createCircle(5);
                addBodyNode(body, Vec2(100, 100));
                addBodyNode(partner, Vec2(130, 100));
                world->addJoint(PhysicsJointPin::construct(body, partner, Vec2(115, 100)));
                updates(3);
                c.takeOut(partner);
                body->setResting(true);
                updates(5);
                const bool rests = body->isResting() && !partner->isResting();
                // Back in the simulation, the joint acts again and the body wakes with it.
                c.bringBack(partner);
                partner->setVelocity(Vec2(0, 100));
                updates(30);
                const bool acts = !body->isResting() && body->getPosition().distance(partner->getPosition()) < 31;
                std::fprintf(stderr, "rests %d acts %d\n", rests, acts);
                std::_Exit(rests && acts ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Scripts can pass anything; the library ends the process on a body whose
// state is not finite, so such values never reach it.
TEST_F(PhysicsBodyTest, NonFiniteValuesAndZeroScalesLeaveTheSimulationRunning) {
    const float nan = std::nanf("");
    PhysicsBody* body = PhysicsBody::createBox(Size(10, 10));
    Node* node = addBodyNode(body, Vec2(100, 300));
    PhysicsBody* other = PhysicsBody::createCircle(5);
    addBodyNode(other, Vec2(140, 300));
    PhysicsJointSpring* spring = PhysicsJointSpring::construct(body, other, Vec2(), Vec2(), 10, 1);
    world->addJoint(spring);
    node->setPosition(nan, PHYSICS_INFINITY);
    body->setVelocity(Vec2(nan, 0));
    body->setAngularVelocity(PHYSICS_INFINITY);
    body->applyForce(Vec2(PHYSICS_INFINITY, 0));
    body->applyImpulse(Vec2(0, nan));
    body->applyTorque(nan);
    body->setVelocityLimit(nan);
    spring->setStiffness(nan);
    spring->setAnchr2(Vec2(nan, 0));
    world->setGravity(Vec2(0, nan));
    world->setAutoStep(false);
    world->step(-1);
    world->step(PHYSICS_INFINITY);
    world->setAutoStep(true);
    node->setScale(0);
    updates(2);
    node->setScale(1);
    updates(30);
    EXPECT_TRUE(std::isfinite(body->getPosition().x));
    EXPECT_TRUE(std::isfinite(body->getPosition().y));
    EXPECT_LT(body->getPosition().y, 300);  // still falling under gravity
}

TEST_F(PhysicsBodyTest, EdgeBodiesAreStaticAndIgnoreForcesAndVelocities) {
    PhysicsBody* edge = PhysicsBody::createEdgeSegment(Vec2(0, 0), Vec2(100, 0));
    ASSERT_NE(edge, nullptr);
    EXPECT_FALSE(edge->isDynamic());
    EXPECT_EQ(edge->getMass(), PHYSICS_INFINITY);
    EXPECT_EQ(edge->getMoment(), PHYSICS_INFINITY);
    addBodyNode(edge, Vec2(200, 200));
    edge->applyForce(Vec2(100, 100));
    edge->setVelocity(Vec2(50, 0));
    edge->setAngularVelocity(2);
    updates(10);
    EXPECT_EQ(edge->getPosition(), Vec2(200, 200));
    EXPECT_EQ(edge->getVelocity(), Vec2::ZERO);
    EXPECT_EQ(edge->getForce(), Vec2::ZERO);
}

TEST_F(PhysicsBodyTest, GravityCompensationFollowsMassGravityAndSwitches) {
    PhysicsBody* body = PhysicsBody::create(2);
    body->setGravityEnable(false);
    addBodyNode(body, Vec2(100, 300));
    EXPECT_EQ(body->getForce(), Vec2(0, 196));
    body->applyForce(Vec2(5, 0));
    body->resetForces();
    EXPECT_EQ(body->getForce(), Vec2(0, 196));
    body->setMass(3);
    EXPECT_EQ(body->getForce(), Vec2(0, 294));
    world->setGravity(Vec2(0, -10));
    EXPECT_EQ(body->getForce(), Vec2(0, 30));
    updates(30);
    EXPECT_NEAR(body->getPosition().y, 300, 1e-3f);  // floats
    body->setGravityEnable(true);
    EXPECT_NEAR(body->getForce().y, 0, 1e-4f);

    // Static with gravity off, turned dynamic in a world: floats again.
    PhysicsBody* other = PhysicsBody::create(1);
    other->setGravityEnable(false);
    other->setDynamic(false);
    addBodyNode(other, Vec2(300, 300));
    other->setDynamic(true);
    updates(30);
    EXPECT_NEAR(other->getPosition().y, 300, 1e-3f);
    EXPECT_FALSE(other->getInfo()->isStatic());
}

TEST_F(PhysicsBodyTest, RotationSwitchAndDynamicSwitchReachTheLibrary) {
    PhysicsBody* body = PhysicsBody::createBox(Size(10, 10));
    addBodyNode(body, Vec2(100, 300));
    body->setRotationEnable(false);
    EXPECT_EQ(body->getInfo()->getLibraryMoment(), INFINITY);
    body->setRotationEnable(true);
    EXPECT_NEAR(body->getInfo()->getLibraryMoment(), body->getMoment(), 1e-3);

    body->setVelocity(Vec2(10, 0));
    body->setDynamic(false);
    EXPECT_EQ(body->getVelocity(), Vec2::ZERO);
    EXPECT_EQ(body->getInfo()->getLibraryMass(), INFINITY);
    updates(10);
    EXPECT_EQ(body->getPosition(), Vec2(100, 300));
    body->setDynamic(true);
    updates(10);
    EXPECT_LT(body->getPosition().y, 300);  // falls with plain gravity
}

TEST_F(PhysicsBodyTest, OffsetsSeparateTheLibraryPlacementFromTheNode) {
    PhysicsBody* body = PhysicsBody::create();
    body->setPositionOffset(Vec2(10, 0));
    Node* node = addBodyNode(body, Vec2(100, 100));
    EXPECT_EQ(body->getInfo()->getPosition(), Vec2(110, 100));
    EXPECT_EQ(body->getPosition(), Vec2(100, 100));

    node->setRotation(30);
    EXPECT_NEAR(body->getInfo()->getAngle(), -0.5236, 1e-4);
    body->setRotationOffset(0.4f);
    EXPECT_FLOAT_EQ(body->getRotationOffset(), 0);
    body->setRotationOffset(0.6f);
    EXPECT_FLOAT_EQ(body->getRotationOffset(), 0.6f);
    EXPECT_NEAR(body->getRotation(), 30, 1e-4f);  // the node keeps its angle

    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5f, 0.5f));
    node->setAnchorPoint(Vec2(0, 0));
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

TEST_F(PhysicsBodyTest, NodesAndBodiesFollowEachOtherThroughRotatedParents) {
    Node* parent = Node::create();
    parent->setPosition(200, 200);
    parent->setRotation(90);
    scene->addChild(parent);
    PhysicsBody* body = PhysicsBody::create();
    body->setGravityEnable(false);
    Node* node = addBodyNode(body, Vec2(50, 0), parent);
    // Rotated 90 degrees clockwise, (50, 0) in the parent is (200, 150) in the scene.
    EXPECT_NEAR(body->getPosition().x, 200, 1e-3f);
    EXPECT_NEAR(body->getPosition().y, 150, 1e-3f);
    EXPECT_NEAR(body->getRotation(), 90, 1e-3f);

    body->setRotation(0);
    updates(1);
    EXPECT_NEAR(node->getRotation(), -90, 1e-3f);
    body->setPosition(Vec2(200, 100));
    updates(1);
    EXPECT_NEAR(node->getPosition().x, 100, 1e-2f);
    EXPECT_NEAR(node->getPosition().y, 0, 1e-2f);

    // Moving the parent moves the child's body.
    parent->setPosition(300, 200);
    EXPECT_NEAR(body->getPosition().x, 300, 1e-2f);
}

TEST_F(PhysicsBodyTest, NodesHandOverAndReleaseTheirBodies) {
    PhysicsBody* body = PhysicsBody::create();
    Node* first = addBodyNode(body, Vec2(10, 10));
    Node* second = Node::create();
    scene->addChild(second);
    second->setPhysicsBody(body);
    EXPECT_EQ(first->getPhysicsBody(), nullptr);
    EXPECT_EQ(body->getNode(), second);
    EXPECT_EQ(body->getWorld(), world);

    // A replacement joins the world of the body it replaces.
    PhysicsBody* replacement = PhysicsBody::create();
    second->setPhysicsBody(replacement);
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_EQ(body->getNode(), nullptr);
    EXPECT_EQ(replacement->getWorld(), world);
    EXPECT_EQ(world->getAllBodies().size(), 1);

    second->removeFromParent();
    EXPECT_EQ(replacement->getWorld(), nullptr);
    scene->addChild(second);
    EXPECT_EQ(replacement->getWorld(), world);
}

TEST_F(PhysicsBodyTest, DampingScalesVelocitiesOfAwakeBodies) {
    struct Case {
        float damping;
        float factor;
    };
    for (const Case& c : {Case{0.5f, 0.95f}, Case{20.0f, 0.0f}}) {
        SCOPED_TRACE(c.damping);
        PhysicsBody* body = PhysicsBody::create();
        body->setGravityEnable(false);
        addBodyNode(body, Vec2(100, 100));
        body->setLinearDamping(c.damping);
        body->setVelocity(Vec2(100, 0));
        world->setAutoStep(false);
        world->step(0.1f);
        EXPECT_NEAR(body->getVelocity().x, 100 * c.factor, 1e-3f);
        world->removeBody(body);
    }
}

TEST_F(PhysicsBodyTest, BodiesWithoutShapesReportTheShapeDefaults) {
    PhysicsBody* body = PhysicsBody::create();
    EXPECT_EQ(body->getCategoryBitmask(), -1);
    EXPECT_EQ(body->getContactTestBitmask(), 0);
    EXPECT_EQ(body->getCollisionBitmask(), -1);
    EXPECT_EQ(body->getGroup(), 0);
    body->addShape(PhysicsShapeCircle::create(1));
    body->addShape(PhysicsShapeCircle::create(2));
    body->setCategoryBitmask(4);
    body->setGroup(-2);
    for (PhysicsShape* shape : body->getShapes()) {
        EXPECT_EQ(shape->getCategoryBitmask(), 4);
        EXPECT_EQ(shape->getGroup(), -2);
    }
}

TEST_F(PhysicsBodyTest, AShapeMovesBetweenBodiesAndOutlivesThem) {
    PhysicsBody* a = PhysicsBody::create();
    PhysicsBody* b = PhysicsBody::create();
    addBodyNode(a, Vec2(100, 100));
    addBodyNode(b, Vec2(300, 100));
    // Only the body holds the shape: the move must not free it on the way.
    PhysicsShapeCircle* shape = PhysicsShapeCircle::create(5, PhysicsMaterial(1, 0, 0));
    a->addShape(shape);
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(shape->getReferenceCount(), 1u);
    b->addShape(shape);
    EXPECT_EQ(shape->getBody(), b);
    EXPECT_TRUE(a->getShapes().empty());
    EXPECT_FLOAT_EQ(a->getMass(), 1);
    EXPECT_EQ(world->getShape(Vec2(300, 100)), shape);
    EXPECT_EQ(world->getShape(Vec2(100, 100)), nullptr);

    // Kept by someone else, it survives its body and no longer hits.
    shape->retain();
    b->getNode()->setPhysicsBody(nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(shape->getBody(), nullptr);
    EXPECT_FALSE(shape->containsPoint(Vec2(300, 100)));
    shape->release();
}

} // namespace
} // namespace kiln
