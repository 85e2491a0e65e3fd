#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "support/LogCapture.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoints.h"
#include "physics/PhysicsShapeCircle.h"
#include "physics/chipmunk/PhysicsBodyInfo.h"
#include "physics/chipmunk/PhysicsJointInfo.h"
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

// A pin joint that counts its deletions.
class CountedPin : public PhysicsJointPin {
public:
    static inline int deletions = 0;
    ~CountedPin() override { ++deletions; }
    static CountedPin* make(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot) {
        auto* joint = new CountedPin();
        if (!joint->init(a, b) || !joint->getInfo()->addPivot(*a->getInfo(), *b->getInfo(), pivot)) {
            std::abort();
        }
        return joint;
    }
};

// Two physics scenes; a joint listed by the first world joins its body `a`
// to the second world's body `b`.
struct TwoWorlds {
    Scene* other = nullptr;
    PhysicsWorld* otherWorld = nullptr;
    PhysicsBody* a = nullptr;
    PhysicsBody* b = nullptr;
    PhysicsJoint* joint = nullptr;

    void update(Scene* scene, int count) {
        for (int i = 0; i < count; ++i) {
            if (scene) {
                scene->update(1.0f / 60);
            }
            if (other) {
                other->update(1.0f / 60);
            }
        }
    }
};

// Whatever goes first (either body, either world), the joint is removed by
// the world that lists it, freed once, and no world keeps it (nor its
// constraint). Each order runs in a child process, which a world that kept
// a freed joint would end.
TEST_F(PhysicsWorldTest, AJointAcrossTwoWorldsIsRemovedByItsOwnWorldAndFreedOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Order {
        const char* name;
        // Returns what is wrong, if anything.
        std::function<std::string(PhysicsWorldTest& t, TwoWorlds& w)> run;
    };
    auto unlisted = [](PhysicsWorldTest& t, TwoWorlds& w) -> std::string {
        if (!t.world->getAllJoints().empty()) {
            return "the first world still lists the joint";
        }
        if (!w.otherWorld->getAllJoints().empty()) {
            return "the second world lists a joint";
        }
        if (!w.a->getJoints().empty() || !w.b->getJoints().empty()) {
            return "a body still lists the joint";
        }
        return CountedPin::deletions == 1 ? "" : "deleted " + std::to_string(CountedPin::deletions) + " times";
    };
    const std::vector<Order> orders = {
        {"the other body leaves its world",
         [&](PhysicsWorldTest& t, TwoWorlds& w) {
             w.b->removeFromWorld();
             return unlisted(t, w);
         }},
        {"the joint's own world's body leaves it",
         [&](PhysicsWorldTest& t, TwoWorlds& w) {
             w.a->removeFromWorld();
             return unlisted(t, w);
         }},
        {"both bodies fixed, then the other body leaves, then the first moves again",
         [&](PhysicsWorldTest& t, TwoWorlds& w) {
             w.a->setDynamic(false);
             w.b->setDynamic(false);
             w.update(t.scene, 3);
             w.b->removeFromWorld();
             w.a->setDynamic(true);
             return unlisted(t, w);
         }},
        {"the other body leaves while the first world is locked",
         [&](PhysicsWorldTest& t, TwoWorlds& w) {
             t.world->queryPoint(
                 [&](PhysicsWorld&, PhysicsShape&, void*) {
                     w.b->removeFromWorld();
                     return false;
                 },
                 w.a->getPosition(), nullptr);
             w.update(t.scene, 1);  // runs the queued removal
             return unlisted(t, w);
         }},
        {"the second world is destroyed first",
         [&](PhysicsWorldTest& t, TwoWorlds& w) {
             w.b->retain();  // outlives its world
             w.other->release();
             w.other = nullptr;
             PoolManager::getInstance()->getCurrentPool()->clear();
             if (w.b->getWorld() || t.world->getAllJoints().size() != 1 || CountedPin::deletions != 0) {
                 return std::string("the joint did not stay with the first world");
             }
             w.update(t.scene, 3);
             t.scene->release();
             t.scene = nullptr;
             PoolManager::getInstance()->getCurrentPool()->clear();
             const bool freed = w.b->getJoints().empty() && CountedPin::deletions == 1;
             w.b->release();
             return std::string(freed ? "" : "the first world did not free the joint once");
         }},
        {"the first world is destroyed first",
         [&](PhysicsWorldTest& t, TwoWorlds& w) {
             t.scene->release();
             t.scene = nullptr;
             PoolManager::getInstance()->getCurrentPool()->clear();
             return std::string(w.b->getJoints().empty() && CountedPin::deletions == 1 ? "" : "not freed once");
         }},
        {"both worlds let bodies rest",
         [&](PhysicsWorldTest& t, TwoWorlds& w) {
             // Resting turns on the library's graph of resting bodies in
             // each space, which must not reach through the joint.
             w.a->setResting(true);
             w.b->setResting(true);
             w.update(t.scene, 3);
             w.a->setResting(false);
             w.b->setResting(false);
             w.update(t.scene, 5);
             if (!t.world->getInfo()->isHeld(w.joint->getInfo()->getConstraints()[0])) {
                 return std::string("the joint acts across two spaces");
             }
             PhysicsJoint::destroy(w.joint);
             return unlisted(t, w);
         }},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        EXPECT_EXIT(
            {
                TwoWorlds w;
                w.other = Scene::createWithPhysics();
                w.other->retain();
                w.otherWorld = w.other->getPhysicsWorld();
                w.a = PhysicsBody::createBox(Size(10, 10));
                w.b = PhysicsBody::createBox(Size(10, 10));
                addBodyNode(w.a, Vec2(100, 100));
                addBodyNode(w.b, Vec2(120, 100), w.other);
                w.joint = CountedPin::make(w.a, w.b, Vec2(110, 100));
                world->addJoint(w.joint);
                w.update(scene, 4);
                std::string wrong = order.run(*this, w);
                // Both worlds step on and go; the joint must not come back.
                w.update(scene, 4);
                if (scene) {
                    scene->release();
                }
                if (w.other) {
                    w.other->release();
                }
                PoolManager::getInstance()->getCurrentPool()->clear();
                if (wrong.empty() && CountedPin::deletions != 1) {
                    wrong = "deleted " + std::to_string(CountedPin::deletions) + " times in all";
                }
                std::fprintf(stderr, "%s\n", wrong.c_str());
                std::_Exit(wrong.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A joint acts only while every moving body it joins is simulated by its
// world: it waits while one is disabled, and acts again once it is back.
TEST_F(PhysicsWorldTest, AJointWaitsWhileABodyItJoinsIsOutOfTheSimulation) {
    PhysicsBody* top = PhysicsBody::createCircle(5);
    top->setDynamic(false);
    addBodyNode(top, Vec2(100, 200));
    PhysicsBody* ball = PhysicsBody::createCircle(5);
    addBodyNode(ball, Vec2(100, 100));
    PhysicsJoint* pin = PhysicsJointPin::construct(top, ball, Vec2(100, 200));
    world->addJoint(pin);
    const cpConstraint* constraint = pin->getInfo()->getConstraints()[0];
    auto held = [&] { return world->getInfo()->isHeld(constraint); };
    updates(2);
    EXPECT_FALSE(held());
    ball->setEnable(false);
    updates(2);
    EXPECT_TRUE(held());
    EXPECT_EQ(world->getAllJoints().size(), 1u);
    ball->setEnable(true);
    ball->setVelocity(Vec2(200, 0));
    updates(60);
    EXPECT_FALSE(held());
    EXPECT_NEAR(ball->getPosition().distance(Vec2(100, 200)), 100, 0.5f);
}

// A static body of a second world, pinned by a joint of this one, starts
// moving while a body of the second world rests. The second world's library
// space would group the body with this world's through the joint, and one of
// the two ended the process at its next step ("Dangling root pointer"). The
// joint waits instead, whichever world steps first. Each order runs in a
// child process.
TEST_F(PhysicsWorldTest, AStaticBodyOfAnotherWorldThatStartsMovingTakesNoJointOfThisWorldAlong) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool otherFirst : {true, false}) {
        SCOPED_TRACE(otherFirst ? "the other world steps first" : "this world steps first");
        EXPECT_EXIT(
            {
                Scene* other = Scene::createWithPhysics();
                other->retain();
                PhysicsBody* a = PhysicsBody::createCircle(10);
                PhysicsBody* b = PhysicsBody::createCircle(10);
                PhysicsBody* resting = PhysicsBody::createCircle(10);
                addBodyNode(a, Vec2(100, 100));
                b->setDynamic(false);
                addBodyNode(b, Vec2(130, 100), other);
                addBodyNode(resting, Vec2(300, 100), other);
                resting->setResting(true);
                PhysicsJoint* pin = PhysicsJointPin::construct(a, b, Vec2(115, 100));
                world->addJoint(pin);
                auto frames = [&](int count) {
                    for (int i = 0; i < count; ++i) {
                        (otherFirst ? other : scene)->update(1.0f / 60);
                        (otherFirst ? scene : other)->update(1.0f / 60);
                    }
                };
                frames(3);
                b->setDynamic(true);
                frames(30);
                const bool held = world->getInfo()->isHeld(pin->getInfo()->getConstraints()[0]);
                other->release();
                std::_Exit(held ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A body whose motion grows past what the simulation can hold (a spring too
// stiff for the step, a velocity past single precision) is stopped, disabled
// and logged, before the library ends the process on its state ("Body's
// velocity is invalid") or the nodes get infinite positions; the other bodies
// go on. Each case runs in a child process.
TEST_F(PhysicsWorldTest, ABodyTheSimulationCannotHoldLeavesItAndTheGameGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void(PhysicsWorld* world, PhysicsBody* a, PhysicsBody* b)> set;
    };
    const std::vector<Case> cases = {
        {"a stiff spring",
         [](PhysicsWorld* w, PhysicsBody* a, PhysicsBody* b) {
             w->addJoint(PhysicsJointSpring::construct(a, b, Vec2(), Vec2(), 1e7f, 1));
             b->setVelocity(Vec2(200, 0));
         }},
        {"a stiff spring, four substeps",
         [](PhysicsWorld* w, PhysicsBody* a, PhysicsBody* b) {
             w->setSubsteps(4);
             w->addJoint(PhysicsJointSpring::construct(a, b, Vec2(), Vec2(), 1e8f, 1));
             b->setVelocity(Vec2(200, 0));
         }},
        {"a stiff rotary spring",
         [](PhysicsWorld* w, PhysicsBody* a, PhysicsBody* b) {
             w->addJoint(PhysicsJointRotarySpring::construct(a, b, 1e10f, 1));
             b->setAngularVelocity(5);
         }},
        {"a velocity past single precision",
         [](PhysicsWorld*, PhysicsBody*, PhysicsBody* b) { b->setVelocity(Vec2(3e38f, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                test::LogCapture log;
                world->setGravity(Vec2::ZERO);
                PhysicsBody* a = PhysicsBody::createBox(Size(20, 20));
                PhysicsBody* b = PhysicsBody::createBox(Size(20, 20));
                PhysicsBody* bystander = PhysicsBody::createCircle(5);
                addBodyNode(a, Vec2(100, 100));
                Node* node = addBodyNode(b, Vec2(200, 100));
                addBodyNode(bystander, Vec2(500, 500));
                bystander->setVelocity(Vec2(10, 0));
                c.set(world, a, b);
                updates(120);
                const Vec2 at = node->getPosition();
                const bool out = !b->isEnabled() && b->getVelocity() == Vec2::ZERO &&
                                 b->getAngularVelocity() == 0 && std::isfinite(at.x) && std::isfinite(at.y) &&
                                 std::isfinite(node->getRotation());
                const bool goesOn = bystander->isEnabled() && bystander->getPosition().x > 515;
                const bool told = log.contains("a body leaves the simulation");
                std::fprintf(stderr, "out %d goes on %d told %d\n", out, goesOn, told);
                std::_Exit(out && goesOn && told ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
} // namespace kiln
