/*
 * Checks how contact events from a physics scene reach listeners and how their answers steer the
 * solver. The fixture drops a dull ball onto a static slab. `listen` wires a Recorder's counters
 * and replaceable answers into a contact listener on the scene's dispatcher. Each registered
 * listener is kept in `listeners`, so the destructor can unregister them before the base fixture
 * releases the scene. Every test sets masks, groups or callbacks, steps the scene through
 * `updates`, then compares the counts and the ball's height with what is expected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "director/Director.h"
#include "scene/EventDispatcher.h"
#include "physics/EventListenerPhysicsContact.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoints.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsShapeCircle.h"
#include "physics/chipmunk/PhysicsBodyInfo.h"

namespace kiln {
namespace {

// Counts each kind of callback. `begin`, `preSolve` and `separate` are the answers handed back,
// and all of them accept by default, so a test replaces only the one it studies. Post-solve has no
// answer because that callback returns nothing.
struct Recorder {
    int begins = 0;
    int preSolves = 0;
    int postSolves = 0;
    int separates = 0;
    std::function<bool(PhysicsContact&)> begin = [](PhysicsContact&) { return true; };
    std::function<bool(PhysicsContact&, PhysicsContactPreSolve&)> preSolve = [](PhysicsContact&,
                                                                                PhysicsContactPreSolve&) {
        return true;
    };
    std::function<void(PhysicsContact&)> separate = [](PhysicsContact&) {};
};

class PhysicsContactTest : public test::PhysicsFixture {
public:
    // This destructor runs before the base one releases the scene, so each listener is removed
    // while the dispatcher still exists. It reads `scene` for every entry, so a test that nulls
    // `scene` must empty `listeners` first.
    ~PhysicsContactTest() override {
        for (EventListener* listener : listeners) {
            scene->getEventDispatcher()->removeEventListener(listener);
        }
    }

    // A narrowed listener passed in gets the same four callbacks as a plain one made here. The
    // lambdas hold `r` by reference, so the Recorder must outlive the listener's registration.
    EventListenerPhysicsContact* listen(Recorder& r, EventListenerPhysicsContact* listener = nullptr,
                                        int priority = 1) {
        if (!listener) {
            listener = EventListenerPhysicsContact::create();
        }
        listener->onContactBegin = [&r](PhysicsContact& c) {
            r.begins++;
            return r.begin(c);
        };
        listener->onContactPreSolve = [&r](PhysicsContact& c, PhysicsContactPreSolve& s) {
            r.preSolves++;
            return r.preSolve(c, s);
        };
        listener->onContactPostSolve = [&r](PhysicsContact&, const PhysicsContactPostSolve&) { r.postSolves++; };
        listener->onContactSeparate = [&r](PhysicsContact& c) {
            r.separates++;
            r.separate(c);
        };
        scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, priority);
        listeners.push_back(listener);
        return listener;
    }

    // A static slab whose top is at y = 110 and a ball dropped just above it.
    void dropBall() {
        // No bounce: one touch from the first contact on.
        const PhysicsMaterial dull(0.1f, 0.0f, 0.5f);
        // A 400x20 box centred at y = 100 spans 90..110 in y and 280..680 in x. A radius-10 ball
        // at y = 135 starts with its bottom 15 above the slab top.
        ground = PhysicsBody::createBox(Size(400, 20), dull);
        ground->setDynamic(false);
        addBodyNode(ground, Vec2(480, 100));
        ball = PhysicsBody::createCircle(10, dull);
        addBodyNode(ball, Vec2(480, 135));
    }

    // Resting means the centre sits one radius above the slab top: 110 + 10 = 120, allowed to be
    // off by up to 1.5.
    bool ballRests() const { return std::fabs(ball->getPosition().y - 120) < 1.5f; }

    std::vector<EventListener*> listeners;
    PhysicsBody* ground = nullptr;
    PhysicsBody* ball = nullptr;
};

// `events` says whether at least one begin is expected, and `rests` whether the ball ends on the
// slab rather than falling through.
struct FilterCase {
    std::string name;
    std::function<void(PhysicsBody* ground, PhysicsBody* ball)> setup;
    bool events;
    bool rests;
};

// Notification needs both directions of category and contact test; collision
// follows the groups, then the category and collision masks.
TEST_F(PhysicsContactTest, MasksAndGroupsDecideCollisionAndEvents) {
    const std::vector<FilterCase> cases = {
        {"defaults", [](PhysicsBody*, PhysicsBody*) {}, false, true},
        {"both directions tested",
         [](PhysicsBody* g, PhysicsBody* b) {
             g->setCategoryBitmask(1);
             g->setContactTestBitmask(2);
             b->setCategoryBitmask(2);
             b->setContactTestBitmask(1);
         },
         true, true},
        {"one direction tested",
         [](PhysicsBody* g, PhysicsBody* b) {
             g->setCategoryBitmask(1);
             g->setContactTestBitmask(2);
             b->setCategoryBitmask(2);
         },
         false, true},
        {"collision excluded",
         [](PhysicsBody* g, PhysicsBody* b) {
             // Only the ground drops collision, yet both test every category, so the pair is
             // reported but the ball passes through.
             g->setCollisionBitmask(0);
             g->setContactTestBitmask(-1);
             b->setContactTestBitmask(-1);
         },
         true, false},
        {"same positive group overrides masks",
         [](PhysicsBody* g, PhysicsBody* b) {
             g->setCollisionBitmask(0);
             b->setCollisionBitmask(0);
             // Both masks are 0, but the shared group 3 still makes the pair collide, and without
             // test masks nothing is reported.
             g->setGroup(3);
             b->setGroup(3);
         },
         false, true},
        {"same negative group never meets",
         [](PhysicsBody* g, PhysicsBody* b) {
             g->setContactTestBitmask(-1);
             b->setContactTestBitmask(-1);
             // Test masks of -1 would report the pair, but the shared negative group keeps the
             // bodies from ever meeting, so neither events nor resting happen.
             g->setGroup(-3);
             b->setGroup(-3);
         },
         false, false},
    };
    // Each case rebuilds both bodies and, at its end, removes its own listener and all bodies, so
    // the next case starts from an empty world with no listener.
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        dropBall();
        c.setup(ground, ball);
        EventListener* listener = listen(r);
        updates(90);
        EXPECT_EQ(ballRests(), c.rests) << ball->getPosition().y;
        EXPECT_EQ(r.begins > 0, c.events);
        // With no bounce the ball touches once, so there is one begin, while every resting step
        // adds a pre-solve and a post-solve.
        if (c.events && c.rests) {
            EXPECT_EQ(r.begins, 1);
            EXPECT_GT(r.preSolves, 1);
            EXPECT_GT(r.postSolves, 1);
        }
        if (c.events && !c.rests) {
            // Refused at begin: no solving, but the end still arrives.
            EXPECT_EQ(r.preSolves, 0);
            EXPECT_EQ(r.separates, 1);
        }
        scene->getEventDispatcher()->removeEventListener(listener);
        // Matches the push in `listen`, so the destructor does not remove this listener a second
        // time.
        listeners.pop_back();
        world->removeAllBodies();
    }
}

// Every test here sets both bodies' contact test masks to all bits, so the ball-slab contact is
// always reported.
class ReportingContactTest : public PhysicsContactTest {
public:
    void SetUp() override {
        dropBall();
        ground->setContactTestBitmask(-1);
        ball->setContactTestBitmask(-1);
    }
};

TEST_F(ReportingContactTest, ListenerAnswersDecideTheSolving) {
    Recorder r;
    // Refusing at begin lets the ball fall through. A centre below 90 is under the slab's bottom
    // face.
    r.begin = [](PhysicsContact&) { return false; };
    listen(r);
    updates(90);
    EXPECT_LT(ball->getPosition().y, 90);  // passed through
    EXPECT_EQ(r.begins, 1);
    EXPECT_EQ(r.preSolves, 0);
    EXPECT_EQ(r.separates, 1);
}

TEST_F(ReportingContactTest, AFalsePreSolveSkipsTheContactForThatStep) {
    Recorder r;
    // The setters still take effect inside the call, as the friction read-back shows. Returning
    // false then skips the solve for that step, so no post-solve follows and the ball sinks below
    // the slab top.
    r.preSolve = [](PhysicsContact&, PhysicsContactPreSolve& solve) {
        solve.setRestitution(0);
        solve.setFriction(0.25f);
        EXPECT_FLOAT_EQ(solve.getFriction(), 0.25f);
        return false;
    };
    listen(r);
    updates(90);
    EXPECT_LT(ball->getPosition().y, 100);
    EXPECT_GT(r.preSolves, 0);
    EXPECT_EQ(r.postSolves, 0);
    EXPECT_EQ(r.separates, 1);
}

TEST_F(ReportingContactTest, TheLastListenerCalledAnswers) {
    Recorder refusing;
    refusing.begin = [](PhysicsContact&) { return false; };
    // Priority 1 refuses. The quiet listener at priority 2 is called after it, and its answer
    // decides, so the ball still rests.
    listen(refusing, nullptr, 1);
    // A later listener without a begin callback answers true.
    auto* quiet = EventListenerPhysicsContact::create();
    quiet->onContactSeparate = [](PhysicsContact&) {};
    scene->getEventDispatcher()->addEventListenerWithFixedPriority(quiet, 2);
    listeners.push_back(quiet);
    updates(90);
    EXPECT_EQ(refusing.begins, 1);
    EXPECT_TRUE(ballRests());
}

TEST_F(ReportingContactTest, ContactDataDescribesTheTouch) {
    Recorder r;
    const PhysicsContactData* atBegin = nullptr;
    int pointsAtBegin = 0;
    Vec2 normalAtBegin;
    // The count and the normal are copied out while the callback runs, and only those copies are
    // checked after the run. Pre-contact data is absent at begin and present in every pre-solve.
    r.begin = [&](PhysicsContact& c) {
        EXPECT_EQ(c.getEventCode(), PhysicsContact::EventCode::BEGIN);
        EXPECT_EQ(c.getWorld(), world);
        atBegin = c.getContactData();
        pointsAtBegin = atBegin->count;
        normalAtBegin = atBegin->normal;
        EXPECT_EQ(c.getPreContactData(), nullptr);
        return true;
    };
    r.preSolve = [&](PhysicsContact& c, PhysicsContactPreSolve&) {
        EXPECT_NE(c.getPreContactData(), nullptr);
        return true;
    };
    listen(r);
    updates(60);
    EXPECT_GE(pointsAtBegin, 1);
    EXPECT_LE(pointsAtBegin, 2);
    EXPECT_NEAR(std::fabs(normalAtBegin.y), 1, 1e-3f);  // the ball meets the slab from above
}

TEST_F(ReportingContactTest, NarrowedListenersHearOnlyTheirPairs) {
    // A second falling circle at x = 300 also lands on the slab, so the world holds two ball-slab
    // pairs.
    PhysicsBody* stranger = PhysicsBody::createCircle(10);
    stranger->setContactTestBitmask(-1);
    addBodyNode(stranger, Vec2(300, 135));
    ball->setGroup(5);
    Recorder group;
    Recorder bodies;
    Recorder shapes;
    listen(group, EventListenerPhysicsContactWithGroup::create(5));
    listen(bodies, EventListenerPhysicsContactWithBodies::create(stranger, ground));
    listen(shapes, EventListenerPhysicsContactWithShapes::create(ground->getFirstShape(), ball->getFirstShape()));
    updates(60);
    // `listeners[0]` below is this group listener, the first one registered.
    EXPECT_EQ(group.begins, 1);   // only the ball's pair
    EXPECT_EQ(bodies.begins, 1);  // only the stranger's pair
    EXPECT_EQ(shapes.begins, 1);

    // The clone keeps the group filter: it matches the ball's pair but not the stranger's.
    auto* copy = static_cast<EventListenerPhysicsContactWithGroup*>(listeners[0])->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->hitTest(ball->getFirstShape(), ground->getFirstShape()));
    EXPECT_FALSE(copy->hitTest(stranger->getFirstShape(), ground->getFirstShape()));
    EXPECT_TRUE(copy->checkAvailable());
}

TEST_F(ReportingContactTest, JointsWithoutCollisionKeepTheirBodiesApartWhileInTheWorld) {
    // A pin with collision turned off and a zero force limit constrains nothing. It only stops the
    // pair from colliding while it is in the world.
    PhysicsJointPin* pin = PhysicsJointPin::construct(ground, ball, Vec2(0, 0));
    pin->setCollisionEnable(false);
    pin->setMaxForce(0);  // holds nothing: only its collision switch matters
    world->addJoint(pin);
    Recorder r;
    listen(r);
    updates(60);
    EXPECT_EQ(r.begins, 0);
    EXPECT_LT(ball->getPosition().y, 90);

    // Out of the world, the pair collides again.
    pin->removeFormWorld();
    // The ball is put back above the slab with no speed, so the second drop repeats the first.
    ball->getNode()->setPosition(480, 135);
    ball->setVelocity(Vec2::ZERO);
    updates(60);
    EXPECT_EQ(r.begins, 1);
    EXPECT_TRUE(ballRests());
    PhysicsJoint::destroy(pin);
}

// Changes asked for inside a callback, while the library is stepping, wait
// or are refused; none of them may end the process.
TEST_F(ReportingContactTest, ChangesFromInsideACallbackAreDeferred) {
    // `extra` sits on a node that is not in the scene. `transient` is added and removed inside the
    // same callback.
    PhysicsBody* extra = PhysicsBody::createCircle(5);
    Node* extraNode = Node::create();
    extraNode->setPosition(700, 500);
    extraNode->setPhysicsBody(extra);
    PhysicsBody* transient = PhysicsBody::createCircle(5);
    Recorder r;
    // Every request here is made mid-step. The checks after `updates` show that each one took
    // effect once the step ended: `extra` entered the space, `transient` left with no world, and
    // the ball became static with a second shape.
    r.begin = [&](PhysicsContact&) {
        world->setAutoStep(false);
        world->step(1.0f);  // refused while stepping
        world->setAutoStep(true);
        world->addBody(extra);
        EXPECT_FALSE(extra->getInfo()->isInSpace());
        world->addBody(transient);
        world->removeBody(transient);
        ball->setDynamic(false);
        ball->addShape(PhysicsShapeCircle::create(20));
        ground->removeShape(ground->getFirstShape());
        ground->setResting(true);
        return true;
    };
    listen(r);
    updates(60);
    EXPECT_EQ(r.begins, 1);
    EXPECT_TRUE(extra->getInfo()->isInSpace());
    EXPECT_EQ(transient->getWorld(), nullptr);
    EXPECT_FALSE(transient->getInfo()->isInSpace());
    EXPECT_TRUE(ball->getInfo()->isStatic());
    EXPECT_EQ(ball->getShapes().size(), 2);
    // This point lies 15 to the right of the ball's column, beyond the first shape's radius 10 but
    // within the new radius 20, so the query finds the added circle.
    EXPECT_EQ(world->getShape(Vec2(480 + 15, 135 - 15)), ball->getShapes().at(1));
    EXPECT_TRUE(ground->getShapes().empty());
    // A point inside the former slab finds nothing once its only shape has been removed.
    EXPECT_EQ(world->getShape(Vec2(300, 100)), nullptr);
}

TEST_F(ReportingContactTest, RemovingTheTouchingBodyInsideACallbackWaitsForTheStepToEnd) {
    Recorder r;
    r.begin = [&](PhysicsContact&) {
        // Removing the node mid-step takes the ball out of the world only after the step, and its
        // shapes leaving the space produce the single separate event.
        ball->getNode()->removeFromParent();
        return true;
    };
    listen(r);
    updates(60);
    EXPECT_EQ(r.begins, 1);
    EXPECT_EQ(r.separates, 1);  // its shapes left the space after the step
    EXPECT_EQ(ball->getWorld(), nullptr);
    EXPECT_FALSE(ball->getInfo()->isInSpace());
}

TEST_F(ReportingContactTest, TheDyingSceneSendsNoSeparateEvents) {
    Recorder r;
    listen(r);
    updates(60);
    ASSERT_EQ(r.begins, 1);
    ASSERT_EQ(r.separates, 0);
    // The counting listeners are dropped so that only `late` could hear a separate event while the
    // scene is destroyed.
    for (EventListener* listener : listeners) {
        scene->getEventDispatcher()->removeEventListener(listener);
    }
    // A listener that would touch the scene while it is being destroyed.
    auto* late = EventListenerPhysicsContact::create();
    bool heard = false;
    late->onContactSeparate = [&](PhysicsContact&) { heard = true; };
    scene->getEventDispatcher()->addEventListenerWithFixedPriority(late, 1);
    listeners = {late};
    // Releasing the fixture's reference and clearing the pool destroys the scene here. Setting
    // `scene` to null keeps the base destructor from releasing it again.
    scene->release();
    scene = nullptr;
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(heard);
    // The scene is gone, so `late` is unregistered through the director's dispatcher. Clearing
    // `listeners` keeps the destructor from reading the null `scene`.
    Director::getInstance()->getEventDispatcher()->removeEventListener(late);
    listeners.clear();
}

} // namespace
} // namespace kiln
