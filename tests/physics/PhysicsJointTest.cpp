/*
 * Checks joints between a fixed body at (480, 400) and a ball 100 below it. Each joint kind must
 * constrain as built. Construction refuses, and setters keep their old value for, inputs that
 * would leave the solver with unusable values. Joints between bodies that cannot respond, or with
 * lever arms near 1e9, must be held out of the library until they can be solved. Enabling, removal
 * and body destruction must keep the links between world, joint and bodies consistent. Cases that
 * would end the process if the library failed run inside child processes through death tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "physics/EventListenerPhysicsContact.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoints.h"
#include "physics/chipmunk/PhysicsBodyInfo.h"
#include "physics/chipmunk/PhysicsJointInfo.h"
#include "physics/chipmunk/PhysicsWorldInfo.h"
#include "scene/EventDispatcher.h"

namespace kiln {
namespace {

class PhysicsJointTest : public test::PhysicsFixture {
public:
    // A fixed body above a hanging ball 100 below it.
    void SetUp() override {
        top = PhysicsBody::create();
        top->setDynamic(false);
        addBodyNode(top, Vec2(480, 400));
        ball = PhysicsBody::createCircle(10);
        addBodyNode(ball, Vec2(480, 300));
    }

    // Reads the angle the physics library keeps for the body rather than the node's rotation.
    float angleOf(PhysicsBody* body) const { return static_cast<float>(body->getInfo()->getAngle()); }

    PhysicsBody* top = nullptr;
    PhysicsBody* ball = nullptr;
};

// One joint kind: `make` builds it between top and ball, `push` sets the ball moving, and `check`
// states what must still hold after 120 steps.
struct JointCase {
    std::string name;
    std::function<PhysicsJoint*(PhysicsBody* top, PhysicsBody* ball)> make;
    // Disturbs the ball before the run.
    std::function<void(PhysicsBody* ball)> push;
    // What still holds after two seconds.
    std::function<void(PhysicsJointTest& t, PhysicsJoint* joint)> check;
};

// Every kind holds its bodies as its constraint says, through two seconds of steps.
TEST_F(PhysicsJointTest, EveryKindHoldsItsBodies) {
    const Vec2 topAt(480, 400);
    auto distance = [topAt](PhysicsBody* b) { return b->getPosition().distance(topAt); };
    const std::vector<JointCase> cases = {
        {"fixed", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointFixed::construct(a, b, Vec2(480, 350)); },
         [](PhysicsBody* b) { b->setAngularVelocity(3); },
         [](PhysicsJointTest& t, PhysicsJoint*) {
             // The fixed joint moved the ball onto its anchor at (480, 350) and keeps it from
             // turning despite the spin of 3.
             EXPECT_NEAR(t.ball->getPosition().distance(Vec2(480, 350)), 0, 0.5f);
             EXPECT_NEAR(t.angleOf(t.ball), 0, 0.02f);
         }},
        {"pin", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointPin::construct(a, b, Vec2(480, 400)); },
         [](PhysicsBody* b) { b->setVelocity(Vec2(150, 0)); },
         [&](PhysicsJointTest& t, PhysicsJoint*) {
             EXPECT_NEAR(distance(t.ball), 100, 0.5f);
             // The ball still hangs 100 from the pivot, and the sideways push left it either
             // displaced or still swinging.
             EXPECT_GT(std::fabs(t.ball->getPosition().x - 480) + std::fabs(t.ball->getVelocity().x), 1);
         }},
        {"limit", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointLimit::construct(a, b, Vec2(), Vec2()); },
         [](PhysicsBody* b) { b->setVelocity(Vec2(0, -300)); },
         [&](PhysicsJointTest& t, PhysicsJoint* j) {
             EXPECT_LE(distance(t.ball), 100.5f);
             // Built with no bounds, the limit takes the present separation of 100 as its maximum
             // and 0 as its minimum.
             EXPECT_FLOAT_EQ(static_cast<PhysicsJointLimit*>(j)->getMax(), 100);
             EXPECT_FLOAT_EQ(static_cast<PhysicsJointLimit*>(j)->getMin(), 0);
         }},
        {"distance",
         [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointDistance::construct(a, b, Vec2(), Vec2()); },
         [](PhysicsBody* b) { b->setVelocity(Vec2(0, 200)); },
         [&](PhysicsJointTest& t, PhysicsJoint* j) {
             EXPECT_NEAR(distance(t.ball), 100, 0.5f);
             // The length is taken from the present separation of 100.
             EXPECT_NEAR(static_cast<PhysicsJointDistance*>(j)->getDistance(), 100, 1e-4f);
         }},
        {"spring",
         [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointSpring::construct(a, b, Vec2(), Vec2(), 500, 50); },
         [](PhysicsBody*) {},
         [&](PhysicsJointTest& t, PhysicsJoint* j) {
             // Rests where the spring carries the weight.
             const float stretch = t.ball->getMass() * 98 / 500;
             // The stretch is weight over stiffness, taking 98 as gravity: a mass of 1 gives 98 /
             // 500 = 0.196 beyond the 100 rest length.
             EXPECT_NEAR(distance(t.ball), 100 + stretch, 1.0f);
             EXPECT_FLOAT_EQ(static_cast<PhysicsJointSpring*>(j)->getRestLength(), 100);
         }},
        {"groove",
         [](PhysicsBody* a, PhysicsBody* b) {
             // The ball starts at the top body's centre, so it lies on the groove from -100 to
             // +100 along x in the top body's frame.
             b->getNode()->setPosition(480, 400);
             return PhysicsJointGroove::construct(a, b, Vec2(-100, 0), Vec2(100, 0), Vec2());
         },
         [](PhysicsBody* b) { b->setVelocity(Vec2(400, 0)); },
         [](PhysicsJointTest& t, PhysicsJoint*) {
             EXPECT_NEAR(t.ball->getPosition().y, 400, 0.5f);
             // The push of 400 to the right is stopped at the groove's end, 480 + 100, with 0.5
             // allowed either way.
             EXPECT_LE(t.ball->getPosition().x, 580.5f);
             EXPECT_GE(t.ball->getPosition().x, 379.5f);
         }},
        {"rotary spring",
         [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointRotarySpring::construct(a, b, 50000, 5000); },
         [](PhysicsBody* b) { b->setAngularVelocity(5); },
         [](PhysicsJointTest& t, PhysicsJoint*) { EXPECT_NEAR(t.angleOf(t.ball), 0, 0.05f); }},
        {"rotary limit", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointRotaryLimit::construct(a, b); },
         [](PhysicsBody* b) { b->setAngularVelocity(5); },
         [](PhysicsJointTest& t, PhysicsJoint* j) {
             EXPECT_NEAR(t.angleOf(t.ball), 0, 0.02f);
             EXPECT_EQ(static_cast<PhysicsJointRotaryLimit*>(j)->getMax(), 0);
         }},
        {"ratchet",
         [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointRatchet::construct(a, b, 0, 3.14159f / 2); },
         [](PhysicsBody* b) { b->setAngularVelocity(-5); },
         [](PhysicsJointTest& t, PhysicsJoint* j) {
             // Turning one way is stopped at the first notch.
             EXPECT_GT(t.angleOf(t.ball), -0.05f);
             EXPECT_FLOAT_EQ(static_cast<PhysicsJointRatchet*>(j)->getRatchet(), 3.14159f / 2);
         }},
        {"gear", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointGear::construct(a, b, 0, 1); },
         [](PhysicsBody* b) { b->setAngularVelocity(5); },
         [](PhysicsJointTest& t, PhysicsJoint* j) {
             // A ratio of 1 against a body that cannot turn keeps the ball from turning.
             EXPECT_NEAR(t.angleOf(t.ball), 0, 0.02f);
             EXPECT_FLOAT_EQ(static_cast<PhysicsJointGear*>(j)->getRatio(), 1);
         }},
        {"motor", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointMotor::construct(a, b, 2); },
         [](PhysicsBody*) {},
         [](PhysicsJointTest& t, PhysicsJoint* j) {
             // The motor holds the relative spin at 2 in size against a fixed top, whatever the
             // sign.
             EXPECT_NEAR(std::fabs(t.ball->getAngularVelocity()), 2, 1e-3f);
             EXPECT_FLOAT_EQ(static_cast<PhysicsJointMotor*>(j)->getRate(), 2);
         }},
    };
    // Each case resets the ball's place, angle and motion, and destroys its joint at the end, so
    // no case sees an earlier joint.
    for (const JointCase& c : cases) {
        SCOPED_TRACE(c.name);
        top->getNode()->setPosition(topAt);
        ball->getNode()->setPosition(480, 300);
        ball->getNode()->setRotation(0);
        ball->setVelocity(Vec2::ZERO);
        ball->setAngularVelocity(0);
        PhysicsJoint* joint = c.make(top, ball);
        ASSERT_NE(joint, nullptr);
        world->addJoint(joint);
        // Adding a joint to the world does not change what `isEnabled` reports.
        EXPECT_FALSE(joint->isEnabled());  // adding does not change the flag
        EXPECT_EQ(joint->getWorld(), world);
        EXPECT_EQ(top->getJoints().size(), 1u);
        EXPECT_EQ(ball->getJoints().size(), 1u);
        EXPECT_EQ(joint->getMaxForce(), PHYSICS_INFINITY);
        c.push(ball);
        updates(120);
        c.check(*this, joint);
        PhysicsJoint::destroy(joint);
        EXPECT_TRUE(world->getAllJoints().empty());
        EXPECT_TRUE(top->getJoints().empty());
        EXPECT_TRUE(ball->getJoints().empty());
    }
}

TEST_F(PhysicsJointTest, ConstructionRefusesMissingOrRepeatedBodies) {
    EXPECT_EQ(PhysicsJointPin::construct(nullptr, ball, Vec2()), nullptr);
    EXPECT_EQ(PhysicsJointPin::construct(ball, ball, Vec2()), nullptr);
    EXPECT_EQ(PhysicsJointLimit::construct(ball, nullptr, Vec2(), Vec2()), nullptr);
    EXPECT_EQ(PhysicsJointMotor::construct(nullptr, nullptr, 1), nullptr);
    // The fixed joint moves both nodes, so both bodies need one.
    PhysicsBody* loose = PhysicsBody::create();
    // `loose` is not on a node, so the fixed joint, which moves both nodes, refuses it and links
    // neither body.
    EXPECT_EQ(PhysicsJointFixed::construct(ball, loose, Vec2()), nullptr);
    EXPECT_TRUE(ball->getJoints().empty());
    EXPECT_TRUE(loose->getJoints().empty());
}

TEST_F(PhysicsJointTest, ParameterSettersReachTheirConstraint) {
    PhysicsJointLimit* limit = PhysicsJointLimit::construct(top, ball, Vec2(1, 2), Vec2(3, 4));
    // Setting the second anchor leaves the first one unchanged.
    limit->setAnchr2(Vec2(7, 8));
    EXPECT_EQ(limit->getAnchr2(), Vec2(7, 8));
    EXPECT_EQ(limit->getAnchr1(), Vec2(1, 2));
    limit->setMin(5);
    limit->setMax(50);
    EXPECT_FLOAT_EQ(limit->getMin(), 5);
    EXPECT_FLOAT_EQ(limit->getMax(), 50);

    PhysicsJointSpring* spring = PhysicsJointSpring::construct(top, ball, Vec2(), Vec2(), 10, 1);
    spring->setAnchr2(Vec2(0, 5));
    EXPECT_EQ(spring->getAnchr1(), Vec2());
    EXPECT_EQ(spring->getAnchr2(), Vec2(0, 5));
    spring->setStiffness(20);
    spring->setDamping(2);
    spring->setRestLength(30);
    EXPECT_FLOAT_EQ(spring->getStiffness(), 20);
    EXPECT_FLOAT_EQ(spring->getDamping(), 2);
    EXPECT_FLOAT_EQ(spring->getRestLength(), 30);

    PhysicsJointGroove* groove = PhysicsJointGroove::construct(top, ball, Vec2(-1, 0), Vec2(1, 0), Vec2());
    groove->setGrooveA(Vec2(-5, 0));
    groove->setGrooveB(Vec2(5, 0));
    EXPECT_EQ(groove->getGrooveA(), Vec2(-5, 0));
    EXPECT_EQ(groove->getGrooveB(), Vec2(5, 0));

    // The rest angle is the present relative angle.
    ball->getNode()->setRotation(-0.5f * 57.29577951308232f);
    PhysicsJointRotarySpring* rotary = PhysicsJointRotarySpring::construct(top, ball, 1, 1);
    EXPECT_NEAR(rotary->getRestAngle(), 0.5f, 1e-5f);

    // Both constraints of the fixed joint take the force limit.
    PhysicsJointFixed* fixed = PhysicsJointFixed::construct(top, ball, Vec2(480, 350));
    // A fixed joint keeps its two bodies from colliding from the moment it is built.
    EXPECT_FALSE(fixed->isCollisionEnabled());
    fixed->setMaxForce(1000);
    EXPECT_FLOAT_EQ(fixed->getMaxForce(), 1000);
    // A negative force limit is ignored and 1000 stays.
    fixed->setMaxForce(-1);
    EXPECT_FLOAT_EQ(fixed->getMaxForce(), 1000);
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>{limit, spring, groove, rotary, fixed}) {
        PhysicsJoint::destroy(joint);
    }
    EXPECT_TRUE(ball->getJoints().empty());
}

// Whether the ball's state is still usable, after steps that would have
// ended the process inside the library had a bad value reached it.
void expectFiniteBall(PhysicsBody* ball) {
    EXPECT_TRUE(std::isfinite(ball->getPosition().x) && std::isfinite(ball->getPosition().y));
    EXPECT_TRUE(std::isfinite(ball->getVelocity().x) && std::isfinite(ball->getVelocity().y));
    EXPECT_TRUE(std::isfinite(ball->getAngularVelocity()));
    EXPECT_TRUE(std::isfinite(ball->getRotation()));
}

// The NaN and infinity inputs used by the cases below.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Values the library takes unchecked and then turns into NaN body states
// (it ends the process at the next step): no joint is made of them.
TEST_F(PhysicsJointTest, ValuesTheLibraryCannotSolveMakeNoJoint) {
    // `bad` has a NaN coordinate and `far` an infinite one.
    const Vec2 bad(kNaN, 0);
    const Vec2 far(0, -kInf);
    struct Case {
        std::string name;
        std::function<PhysicsJoint*(PhysicsBody* a, PhysicsBody* b)> make;
    };
    using A = PhysicsBody*;
    const std::vector<Case> cases = {
        {"gear ratio 0", [](A a, A b) { return PhysicsJointGear::construct(a, b, 0, 0); }},
        {"gear ratio NaN", [](A a, A b) { return PhysicsJointGear::construct(a, b, 0, kNaN); }},
        {"gear ratio infinite", [](A a, A b) { return PhysicsJointGear::construct(a, b, 0, kInf); }},
        {"gear ratio -infinite", [](A a, A b) { return PhysicsJointGear::construct(a, b, 0, -kInf); }},
        {"gear phase NaN", [](A a, A b) { return PhysicsJointGear::construct(a, b, kNaN, 1); }},
        {"gear phase infinite", [](A a, A b) { return PhysicsJointGear::construct(a, b, kInf, 1); }},
        {"motor rate infinite", [](A a, A b) { return PhysicsJointMotor::construct(a, b, kInf); }},
        {"motor rate NaN", [](A a, A b) { return PhysicsJointMotor::construct(a, b, kNaN); }},
        {"spring anchor NaN",
         [&](A a, A b) { return PhysicsJointSpring::construct(a, b, bad, Vec2(), 10, 1); }},
        {"spring stiffness NaN",
         [](A a, A b) { return PhysicsJointSpring::construct(a, b, Vec2(), Vec2(), kNaN, 1); }},
        {"spring stiffness infinite",
         [](A a, A b) { return PhysicsJointSpring::construct(a, b, Vec2(), Vec2(), kInf, 1); }},
        {"spring damping NaN",
         [](A a, A b) { return PhysicsJointSpring::construct(a, b, Vec2(), Vec2(), 10, kNaN); }},
        {"spring damping -infinite",
         [](A a, A b) { return PhysicsJointSpring::construct(a, b, Vec2(), Vec2(), 10, -kInf); }},
        {"rotary spring stiffness NaN",
         [](A a, A b) { return PhysicsJointRotarySpring::construct(a, b, kNaN, 1); }},
        {"rotary spring damping infinite",
         [](A a, A b) { return PhysicsJointRotarySpring::construct(a, b, 10, kInf); }},
        {"distance anchor NaN", [&](A a, A b) { return PhysicsJointDistance::construct(a, b, Vec2(), bad); }},
        {"distance anchor infinite", [&](A a, A b) { return PhysicsJointDistance::construct(a, b, far, Vec2()); }},
        {"limit anchor NaN", [&](A a, A b) { return PhysicsJointLimit::construct(a, b, bad, Vec2()); }},
        {"limit min NaN", [](A a, A b) { return PhysicsJointLimit::construct(a, b, Vec2(), Vec2(), kNaN, 10); }},
        {"limit min infinite",
         [](A a, A b) { return PhysicsJointLimit::construct(a, b, Vec2(), Vec2(), kInf, kInf); }},
        {"limit max -infinite",
         [](A a, A b) { return PhysicsJointLimit::construct(a, b, Vec2(), Vec2(), 0, -kInf); }},
        {"groove end NaN", [&](A a, A b) { return PhysicsJointGroove::construct(a, b, bad, Vec2(1, 0), Vec2()); }},
        {"groove anchor infinite",
         [&](A a, A b) { return PhysicsJointGroove::construct(a, b, Vec2(-1, 0), Vec2(1, 0), far); }},
        {"pin pivot NaN", [&](A a, A b) { return PhysicsJointPin::construct(a, b, bad); }},
        {"pin pivot infinite", [&](A a, A b) { return PhysicsJointPin::construct(a, b, far); }},
        {"fixed anchor NaN", [&](A a, A b) { return PhysicsJointFixed::construct(a, b, bad); }},
        {"rotary limit min NaN", [](A a, A b) { return PhysicsJointRotaryLimit::construct(a, b, kNaN, 1); }},
        {"rotary limit min infinite", [](A a, A b) { return PhysicsJointRotaryLimit::construct(a, b, kInf, kInf); }},
        {"ratchet step 0", [](A a, A b) { return PhysicsJointRatchet::construct(a, b, 0, 0); }},
        {"ratchet step NaN", [](A a, A b) { return PhysicsJointRatchet::construct(a, b, 0, kNaN); }},
        {"ratchet phase infinite", [](A a, A b) { return PhysicsJointRatchet::construct(a, b, kInf, 1); }},
    };
    // For each refused case the test checks that no joint links were left on either body and that
    // the ball did not move. A joint made in spite of the check is destroyed without ever being
    // stepped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 ballAt = ball->getPosition();
        PhysicsJoint* joint = c.make(top, ball);
        EXPECT_EQ(joint, nullptr);
        if (joint) {
            // Stepping it would end the test program: it goes unstepped.
            PhysicsJoint::destroy(joint);
            continue;
        }
        EXPECT_TRUE(top->getJoints().empty());
        EXPECT_TRUE(ball->getJoints().empty());
        EXPECT_EQ(ball->getPosition(), ballAt) << "a refused fixed joint moves no node";
    }
    // Ten steps after all the refusals show the ball state is still finite.
    updates(10);
    expectFiniteBall(ball);
}

// Setters ignore such values (the joint keeps the value it had) and take a
// negative stiffness or damping as 0; the joints then step as before.
TEST_F(PhysicsJointTest, SettersKeepValuesTheLibraryCannotSolve) {
    struct Case {
        std::string name;
        std::function<PhysicsJoint*(PhysicsBody* a, PhysicsBody* b)> make;
        std::function<void(PhysicsJoint*)> set;
        std::function<float(PhysicsJoint*)> get;
        float expected;
    };
    using A = PhysicsBody*;
    using J = PhysicsJoint*;
    // Each maker gives known starting values. The expected values below are these, or the ones
    // taken from the 100 separation, such as a spring rest length of 100 and a distance of 100.
    auto gear = [](A a, A b) -> J { return PhysicsJointGear::construct(a, b, 0.5f, 2); };
    auto motor = [](A a, A b) -> J { return PhysicsJointMotor::construct(a, b, 2); };
    auto spring = [](A a, A b) -> J { return PhysicsJointSpring::construct(a, b, Vec2(), Vec2(), 10, 1); };
    auto rotarySpring = [](A a, A b) -> J { return PhysicsJointRotarySpring::construct(a, b, 10, 1); };
    auto limit = [](A a, A b) -> J { return PhysicsJointLimit::construct(a, b, Vec2(), Vec2(), 5, 150); };
    auto distance = [](A a, A b) -> J { return PhysicsJointDistance::construct(a, b, Vec2(), Vec2()); };
    auto groove = [](A a, A b) -> J { return PhysicsJointGroove::construct(a, b, Vec2(-1, 0), Vec2(1, 0), Vec2()); };
    auto rotaryLimit = [](A a, A b) -> J { return PhysicsJointRotaryLimit::construct(a, b, -1, 1); };
    auto ratchet = [](A a, A b) -> J { return PhysicsJointRatchet::construct(a, b, 0, 1); };
    // Casts the joint to the type of the first argument, so the null pointers below only name a
    // type.
    auto as = [](auto* typed, J j) { return static_cast<decltype(typed)>(j); };
    PhysicsJointGear* g = nullptr;
    PhysicsJointMotor* m = nullptr;
    PhysicsJointSpring* sp = nullptr;
    PhysicsJointRotarySpring* rs = nullptr;
    PhysicsJointLimit* l = nullptr;
    PhysicsJointDistance* d = nullptr;
    PhysicsJointGroove* gr = nullptr;
    PhysicsJointRotaryLimit* rl = nullptr;
    PhysicsJointRatchet* r = nullptr;
    const std::vector<Case> cases = {
        {"gear ratio 0", gear, [&](J j) { as(g, j)->setRatio(0); }, [&](J j) { return as(g, j)->getRatio(); }, 2},
        {"gear ratio infinite", gear, [&](J j) { as(g, j)->setRatio(kInf); },
         [&](J j) { return as(g, j)->getRatio(); }, 2},
        {"gear ratio NaN", gear, [&](J j) { as(g, j)->setRatio(kNaN); }, [&](J j) { return as(g, j)->getRatio(); }, 2},
        {"gear phase infinite", gear, [&](J j) { as(g, j)->setPhase(-kInf); },
         [&](J j) { return as(g, j)->getPhase(); }, 0.5f},
        {"motor rate infinite", motor, [&](J j) { as(m, j)->setRate(kInf); },
         [&](J j) { return as(m, j)->getRate(); }, 2},
        {"spring rest length infinite", spring, [&](J j) { as(sp, j)->setRestLength(kInf); },
         [&](J j) { return as(sp, j)->getRestLength(); }, 100},
        {"spring stiffness infinite", spring, [&](J j) { as(sp, j)->setStiffness(kInf); },
         [&](J j) { return as(sp, j)->getStiffness(); }, 10},
        {"spring damping infinite", spring, [&](J j) { as(sp, j)->setDamping(kInf); },
         [&](J j) { return as(sp, j)->getDamping(); }, 1},
        {"spring damping negative", spring, [&](J j) { as(sp, j)->setDamping(-1e30f); },
         [&](J j) { return as(sp, j)->getDamping(); }, 0},
        {"spring stiffness negative", spring, [&](J j) { as(sp, j)->setStiffness(-1e30f); },
         [&](J j) { return as(sp, j)->getStiffness(); }, 0},
        {"rotary spring rest angle infinite", rotarySpring, [&](J j) { as(rs, j)->setRestAngle(kInf); },
         [&](J j) { return as(rs, j)->getRestAngle(); }, 0},
        {"rotary spring stiffness infinite", rotarySpring, [&](J j) { as(rs, j)->setStiffness(kInf); },
         [&](J j) { return as(rs, j)->getStiffness(); }, 10},
        {"rotary spring damping negative", rotarySpring, [&](J j) { as(rs, j)->setDamping(-1e30f); },
         [&](J j) { return as(rs, j)->getDamping(); }, 0},
        {"limit min infinite", limit, [&](J j) { as(l, j)->setMin(kInf); }, [&](J j) { return as(l, j)->getMin(); },
         5},
        {"limit max -infinite", limit, [&](J j) { as(l, j)->setMax(-kInf); },
         [&](J j) { return as(l, j)->getMax(); }, 150},
        {"limit anchor infinite", limit, [&](J j) { as(l, j)->setAnchr2(Vec2(kInf, 0)); },
         [&](J j) { return as(l, j)->getAnchr2().x; }, 0},
        {"distance infinite", distance, [&](J j) { as(d, j)->setDistance(kInf); },
         [&](J j) { return as(d, j)->getDistance(); }, 100},
        {"groove end NaN", groove, [&](J j) { as(gr, j)->setGrooveB(Vec2(kNaN, kNaN)); },
         [&](J j) { return as(gr, j)->getGrooveB().x; }, 1},
        {"rotary limit max infinite", rotaryLimit, [&](J j) { as(rl, j)->setMin(kInf); },
         [&](J j) { return as(rl, j)->getMin(); }, -1},
        {"ratchet step 0", ratchet, [&](J j) { as(r, j)->setRatchet(0); },
         [&](J j) { return as(r, j)->getRatchet(); }, 1},
        {"ratchet angle infinite", ratchet, [&](J j) { as(r, j)->setAngle(kInf); },
         [&](J j) { return as(r, j)->getAngle(); }, 0},
        {"ratchet phase NaN", ratchet, [&](J j) { as(r, j)->setPhase(kNaN); },
         [&](J j) { return as(r, j)->getPhase(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ball->getNode()->setPosition(480, 300);
        ball->getNode()->setRotation(0);
        // The ball is moving and turning, so the steps below really load the joint.
        ball->setVelocity(Vec2(30, 0));
        ball->setAngularVelocity(1);
        PhysicsJoint* joint = c.make(top, ball);
        ASSERT_NE(joint, nullptr);
        c.set(joint);
        const float value = c.get(joint);
        EXPECT_FLOAT_EQ(value, c.expected);
        // The value is still checked for equality even though the EXPECT above may already have
        // failed.
        if (value == c.expected) {
            // Only a joint that kept a usable value is stepped: the other
            // would end the test program.
            world->addJoint(joint);
            updates(10);
            expectFiniteBall(ball);
        }
        PhysicsJoint::destroy(joint);
    }
}

// A joint between two bodies that cannot respond to it (neither moves, or
// for the kinds that act on angles neither turns) makes the library divide
// by their zero masses or moments, and it ends the process at the step. The
// joint waits out of the library until one of them can again. Each case runs
// in a child process, which that end would kill.
TEST_F(PhysicsJointTest, JointsBetweenBodiesThatCannotRespondWait) {
    // The fixture's director runs threads: each child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using A = PhysicsBody*;
    struct Kind {
        const char* name;
        bool angular;
        std::function<PhysicsJoint*(A, A)> make;
    };
    const std::vector<Kind> kinds = {
        {"gear", true, [](A a, A b) { return PhysicsJointGear::construct(a, b, 0, 1); }},
        {"motor", true, [](A a, A b) { return PhysicsJointMotor::construct(a, b, 2); }},
        {"rotary spring", true, [](A a, A b) { return PhysicsJointRotarySpring::construct(a, b, 10, 1); }},
        {"rotary limit", true, [](A a, A b) { return PhysicsJointRotaryLimit::construct(a, b, -1, 1); }},
        {"ratchet", true, [](A a, A b) { return PhysicsJointRatchet::construct(a, b, 0, 1); }},
        {"pin", false, [](A a, A b) { return PhysicsJointPin::construct(a, b, Vec2(480, 350)); }},
        {"distance", false, [](A a, A b) { return PhysicsJointDistance::construct(a, b, Vec2(), Vec2()); }},
        {"limit", false, [](A a, A b) { return PhysicsJointLimit::construct(a, b, Vec2(), Vec2()); }},
        {"spring", false, [](A a, A b) { return PhysicsJointSpring::construct(a, b, Vec2(), Vec2(), 10, 1); }},
        {"groove", false,
         [](A a, A b) { return PhysicsJointGroove::construct(a, b, Vec2(0, -150), Vec2(0, -50), Vec2()); }},
    };
    // Angle-acting kinds run twice: with the ball fixed, and with the ball free but unable to
    // turn. Other kinds run only with the ball fixed.
    for (const Kind& k : kinds) {
        // Both fixed; and, for angles, a fixed body and one that does not turn.
        for (bool turnless : k.angular ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
            SCOPED_TRACE(std::string(k.name) + (turnless ? ", ball does not turn" : ", ball fixed"));
            // The child sets the ball up, steps 10 times with the joint waiting, frees the ball
            // and steps 30 more. It exits 0 only if the ball stayed finite and, for the motor,
            // spins at 2. `_Exit` ends the child at once, without running destructors.
            EXPECT_EXIT(
                {
                    ball->setAngularVelocity(1);
                    if (turnless) {
                        ball->setRotationEnable(false);
                    } else {
                        ball->setDynamic(false);
                    }
                    PhysicsJoint* joint = k.make(top, ball);
                    world->addJoint(joint);
                    updates(10);
                    // Free again: the joint acts on the ball once more.
                    ball->setDynamic(true);
                    ball->setRotationEnable(true);
                    ball->setAngularVelocity(1);
                    updates(30);
                    const bool finite = std::isfinite(ball->getPosition().x) &&
                                        std::isfinite(ball->getPosition().y) &&
                                        std::isfinite(ball->getAngularVelocity());
                    const bool acts = std::string(k.name) != "motor" ||
                                      std::fabs(std::fabs(ball->getAngularVelocity()) - 2) < 1e-3f;
                    std::_Exit(finite && acts ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}

// How many times `needle` occurs in `text`.
int occurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

// Finite values whose lever arms are about 1e9 long make the mass tensor of
// a pivot or groove joint singular in the library's arithmetic, and it ends
// the process at the step ("Unsolvable constraint."): an anchor that far from
// its body, a body that far from the pivot, or a body that slides that far
// along a groove later. Such a joint waits out of the library, with one line
// saying why, until it can be solved again; at 1e8 it is solved as usual.
// Each case runs in a child process, which that end would kill.
TEST_F(PhysicsJointTest, JointsTheLibraryCannotSolveWaitUntilItCan) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        std::string name;
        // Returns what is wrong, if anything.
        std::function<std::string(PhysicsJointTest& t)> run;
    };
    // The wait message the output must contain once, and only for a case that waits.
    const std::string line = "too far from its bodies";
    // True when the joint's first constraint is being held out of the library by the world.
    auto held = [](PhysicsJointTest& t, PhysicsJoint* joint) {
        return t.world->getInfo()->isHeld(joint->getInfo()->getConstraints()[0]);
    };
    // A joint of `make` between the fixed body at (100, 100) and the ball at
    // `ballAt` (the library aborts at these places with V = 1e9) waits
    // exactly when `v` is 1e9, and the ball stays finite.
    auto fixedCase = [&](float v, Vec2 ballAt, std::function<PhysicsJoint*(PhysicsBody*, PhysicsBody*, float)> make) {
        // Copies `v`, `ballAt` and `make` by value, so the closure still works when run later
        // inside the child.
        return [=](PhysicsJointTest& t) -> std::string {
            t.top->getNode()->setPosition(100, 100);
            t.ball->getNode()->setPosition(ballAt);
            PhysicsJoint* joint = make(t.top, t.ball, v);
            if (!joint) {
                return "no joint made";
            }
            t.world->addJoint(joint);
            t.updates(20);
            const bool waits = held(t, joint);
            expectFiniteBall(t.ball);
            // The joint must wait for v = 1e9 and be solved for v = 1e8.
            if (waits != (v >= 1e9f)) {
                return waits ? "a joint the library can solve waits" : "the joint was not kept out";
            }
            return "";
        };
    };
    auto pin = [](PhysicsBody* a, PhysicsBody* b, float v) -> PhysicsJoint* {
        return PhysicsJointPin::construct(a, b, Vec2(v, v));
    };
    auto groove = [](PhysicsBody* a, PhysicsBody* b, float v) -> PhysicsJoint* {
        return PhysicsJointGroove::construct(a, b, Vec2(0, 0), Vec2(10, 0), Vec2(v, v));
    };
    // The pivot is fixed at (150, 150), so the lever arm comes from how far away the ball is
    // placed.
    auto farBody = [](PhysicsBody* a, PhysicsBody* b, float) -> PhysicsJoint* {
        return PhysicsJointPin::construct(a, b, Vec2(150, 150));
    };
    const std::vector<Case> cases = {
        {"pin pivot 1e9 away", fixedCase(1e9f, Vec2(200, 200), pin)},
        {"pin pivot 1e8 away", fixedCase(1e8f, Vec2(200, 200), pin)},
        {"groove anchor 1e9 away", fixedCase(1e9f, Vec2(200, 200), groove)},
        {"groove anchor 1e8 away", fixedCase(1e8f, Vec2(200, 200), groove)},
        {"ball 1e9 away from the pivot", fixedCase(1e9f, Vec2(1e9f, 1e9f), farBody)},
        {"ball 1e8 away from the pivot", fixedCase(1e8f, Vec2(1e8f, 1e8f), farBody)},
        {"ball slides 1e9 along a groove and is brought back",
         [&](PhysicsJointTest& t) -> std::string {
             // Two free bodies; the groove of `a` runs through its centre
             // and far both ways, and holds the ball's centre.
             t.world->setGravity(Vec2::ZERO);
             // Both bodies are free, and the groove runs along the diagonal of a's frame through
             // (0, 0).
             PhysicsBody* a = PhysicsBody::createCircle(5);
             PhysicsBody* b = PhysicsBody::createCircle(5);
             t.addBodyNode(a, Vec2(0, 0));
             t.addBodyNode(b, Vec2(20, 20));
             PhysicsJoint* joint = PhysicsJointGroove::construct(a, b, Vec2(-2e9f, -2e9f), Vec2(2e9f, 2e9f), Vec2());
             t.world->addJoint(joint);
             t.updates(5);
             if (held(t, joint)) {
                 return "waits near its body";
             }
             // At 1/60 s per step, 6e10 per second moves the ball 1e9 along the diagonal in one
             // step.
             b->setVelocity(Vec2(6e10f, 6e10f));  // 1e9 along the groove at the next step
             t.updates(5);
             if (!held(t, joint) || b->getPosition().x < 1e9f) {
                 return "not kept out while the ball is far";
             }
             // Put back near `a` and moved across the groove, the ball must be solved again and
             // pulled onto the diagonal.
             b->getNode()->setPosition(20, 20);
             b->setVelocity(Vec2(50, -50));  // across the groove
             t.updates(30);
             if (held(t, joint)) {
                 return "still kept out once the ball is back";
             }
             // The groove turns with `a`: the ball stays on it in a's frame.
             const Vec2 d = a->world2Local(b->getPosition());
             // On the diagonal groove the local x and y agree, within 1.
             if (std::fabs(d.x - d.y) > 1) {
                 return "the groove does not hold the ball again";
             }
             return "";
         }},
        {"ball put 1e9 along a groove by a contact listener inside the step",
         [&](PhysicsJointTest& t) -> std::string {
             // The library has moved the bodies when the listener runs: the
             // check before the step cannot foresee this move.
             t.world->setGravity(Vec2::ZERO);
             PhysicsBody* a = PhysicsBody::createCircle(5);
             PhysicsBody* b = PhysicsBody::createCircle(5);
             // The static post lies in b's path along the diagonal, so the first begin fires
             // mid-step, and the listener then moves the ball to 1e9 only once.
             PhysicsBody* post = PhysicsBody::createCircle(5);
             post->setDynamic(false);
             t.addBodyNode(a, Vec2(0, 0));
             t.addBodyNode(b, Vec2(20, 20));
             t.addBodyNode(post, Vec2(40, 40));
             b->setContactTestBitmask(-1);
             post->setContactTestBitmask(-1);
             bool thrown = false;
             auto* listener = EventListenerPhysicsContact::create();
             listener->onContactBegin = [&](PhysicsContact&) {
                 if (!thrown) {
                     thrown = true;
                     b->getNode()->setPosition(1e9f, 1e9f);
                 }
                 return true;
             };
             t.scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
             PhysicsJoint* joint = PhysicsJointGroove::construct(a, b, Vec2(-2e9f, -2e9f), Vec2(2e9f, 2e9f), Vec2());
             t.world->addJoint(joint);
             b->setVelocity(Vec2(300, 300));
             t.updates(30);
             if (!thrown) {
                 return "the ball never touched the post";
             }
             if (!held(t, joint)) {
                 return "not kept out after the throw";
             }
             // Brought back and moved across the groove, the ball must be held by the groove
             // again.
             b->getNode()->setPosition(10, 10);
             b->setVelocity(Vec2(-50, 50));  // across the groove
             t.updates(30);
             const Vec2 d = a->world2Local(b->getPosition());
             if (held(t, joint) || std::fabs(d.x - d.y) > 1) {
                 return "the groove does not hold the ball again";
             }
             return "";
         }},
    };
    // Each case runs in a child that captures stdout. Cases without "1e8" in their name must print
    // the wait line exactly once, and the others must not print it. The child writes the reason
    // and the captured output to stderr, then exits 0 only with no reason and no failed
    // expectation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                testing::internal::CaptureStdout();
                std::string wrong = c.run(*this);
                const std::string out = testing::internal::GetCapturedStdout();
                const int lines = occurrences(out, line);
                const bool waited = c.name.find("1e8") == std::string::npos;
                if (wrong.empty() && lines != (waited ? 1 : 0)) {
                    wrong = std::to_string(lines) + " lines about the wait";
                }
                std::fprintf(stderr, "%s\n%s", wrong.c_str(), out.c_str());
                std::_Exit(wrong.empty() && !HasFailure() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(PhysicsJointTest, EnablingTakesTheConstraintsOutAndBack) {
    PhysicsJointPin* pin = PhysicsJointPin::construct(top, ball, Vec2(480, 400));
    world->addJoint(pin);
    // The last call wins, so the pin ends disabled and the ball falls more than 110 from the pivot
    // it started 100 below.
    pin->setEnable(true);
    pin->setEnable(false);
    updates(60);
    EXPECT_GT(ball->getPosition().distance(Vec2(480, 400)), 110);  // fell free
    pin->setEnable(true);
    // Enabling again leaves exactly one joint in the world.
    EXPECT_EQ(world->getAllJoints().size(), 1u);
    // Removal clears the joint's world but keeps its links to both bodies.
    pin->removeFormWorld();
    EXPECT_EQ(pin->getWorld(), nullptr);
    EXPECT_EQ(ball->getJoints().size(), 1u);  // still linked to its bodies
}

TEST_F(PhysicsJointTest, ADestroyedBodyTakesItsJointsOutOfEveryWorld) {
    // The joint is in this world while the body it names is not.
    PhysicsBody* outsider = PhysicsBody::create();
    // `outsider` is never added to a world, and the extra reference keeps it alive through the
    // pool clear.
    outsider->retain();
    PhysicsJointPin* pin = PhysicsJointPin::construct(ball, outsider, Vec2(480, 300));
    world->addJoint(pin);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Releasing destroys `outsider` here, and with it the joint leaves the world and the ball's
    // list.
    outsider->release();
    EXPECT_TRUE(world->getAllJoints().empty());
    EXPECT_TRUE(ball->getJoints().empty());
    // Two steps confirm the space still runs with no constraint left on the freed body.
    updates(2);  // the space holds no constraint on a freed body
}

} // namespace
} // namespace kiln
