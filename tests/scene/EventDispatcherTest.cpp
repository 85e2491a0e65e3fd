/*
 * Tests of the event dispatcher through the fixture. Each test builds nodes under the fixture root
 * and registers logging listeners, either by fixed priority or on a node. It then enters the root
 * so node listeners resume, and compares one dispatch's log with an expected order: negative fixed
 * priorities ascending, then node listeners from the topmost in drawing order down, then positive
 * fixed priorities ascending. Later tests change the dispatcher from inside callbacks, by adding,
 * removing or re-prioritising listeners, destroying nodes or dispatching again. They check that
 * the running walk skips stale listeners and still calls the rest. Several tests clear the
 * autorelease pool so reference counts come out exact.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventDispatcherFixture.h"
#include "core/Acceleration.h"
#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/EventFocus.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerFocus.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerMouse.h"
#include "core/EventListenerTouch.h"
#include "core/EventMouse.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "scene/EventDispatcher.h"
#include "scene/Node.h"

namespace kiln {

namespace ui {
// Declared only so the focus callback's parameter types can be named.
class Widget;
}

namespace {

using test::Calls;
using EventDispatcherTest = test::EventDispatcherFixture;

TEST_F(EventDispatcherTest, NegativeFixedThenTopmostNodeFirstThenPositiveFixed) {
    Node* a = makeNode(root);  // drawn first
    Node* b = makeNode(root);  // drawn later, on top
    // Fixed listeners are added out of priority order, so the result shows sorting rather than
    // insertion order.
    addFixed("+3", 3);
    addOnNode("A", a);
    addFixed("-5", -5);
    addOnNode("B", b);
    // Node listeners stay paused until their node runs, so the root and its children enter before
    // the dispatch.
    root->onEnter();
    // b was added after a, so it is drawn above a and is asked first; -5 comes before every node
    // listener and +3 after all of them.
    EXPECT_EQ((Calls{"-5", "B", "A", "+3"}), dispatch());
    // Other ids are routed apart.
    EXPECT_EQ(Calls{}, dispatch("other"));
}

// One listener of every kind, all at fixed priority 1; each event must reach exactly the listener
// of its own kind.
TEST_F(EventDispatcherTest, EachEventKindReachesOnlyItsListenerKind) {
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](EventKeyboard::KeyCode, Event*) { calls.push_back("keyboard"); };
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [this](Event*) { calls.push_back("mouse"); };
    auto* acceleration =
        EventListenerAcceleration::create([this](Acceleration*, Event*) { calls.push_back("acceleration"); });
    auto* focus = EventListenerFocus::create();
    focus->onFocusChanged = [this](ui::Widget*, ui::Widget*) { calls.push_back("focus"); };
    auto* touches = EventListenerTouchAllAtOnce::create();
    touches->onTouchesBegan = [this](const std::vector<Touch*>&, Event*) { calls.push_back("touch"); };
    for (EventListener* listener : std::vector<EventListener*>{keyboard, mouse, acceleration, focus, touches}) {
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }
    // Registered under the id "custom" so the custom event in the table below reaches it.
    addFixed("custom", 1, "custom");

    EventKeyboard key(EventKeyboard::KeyCode::KEY_MENU, true);
    EventMouse down(EventMouse::MouseEventType::MOUSE_DOWN);
    EventAcceleration tilt{Acceleration()};
    EventFocus focusMove(nullptr, nullptr);
    EventCustom custom("custom");
    Touch finger;
    EventTouch touch;
    touch.setEventCode(EventTouch::EventCode::BEGAN);
    // A BEGAN event carrying one touch, so the all-at-once listener's began callback fires.
    touch.setTouches({&finger});
    struct Row {
        Event* event;
        std::string expected;
    };
    const Row rows[] = {{&key, "keyboard"},  {&down, "mouse"},     {&tilt, "acceleration"},
                        {&focusMove, "focus"}, {&custom, "custom"}, {&touch, "touch"}};
    // Each event is dispatched alone with the log cleared first, so exactly one tag is expected
    // per row.
    for (const auto& row : rows) {
        calls.clear();
        dispatcher->dispatchEvent(row.event);
        EXPECT_EQ(Calls{row.expected}, calls);
    }
}

TEST_F(EventDispatcherTest, DrawingOrderFollowsGlobalZThenTreeOrder) {
    // Global Z 10 puts g after every node at global Z 0 in drawing order, even though it is root's
    // first child.
    Node* g = makeNode(root, 0, 10.0f);  // first in the tree, drawn last by global Z
    Node* p = makeNode(root);
    // Under p, n (local Z -1) is drawn before p and c (local Z 1) after p, giving p's subtree the
    // order N, P, C.
    Node* n = makeNode(p, -1);
    Node* c = makeNode(p, 1);
    Node* q = makeNode(root);
    for (Node* node : {g, p, n, c, q}) {
        addOnNode(node == g ? "G" : node == p ? "P" : node == n ? "N" : node == c ? "C" : "Q", node);
    }
    root->onEnter();
    // Drawing order: N, P, C, Q (global Z 0), then G.
    EXPECT_EQ((Calls{"G", "Q", "C", "P", "N"}), dispatch());

    // A changed Z order is picked up at the next dispatch.
    g->setGlobalZOrder(0.0f);
    // With global Z back at 0, g is drawn first as root's first child, so it is now asked last.
    EXPECT_EQ((Calls{"Q", "C", "P", "N", "G"}), dispatch());
    // n's local Z of 2 is above c's 1; sortAllChildren reorders p's children so n is drawn after
    // c, giving the drawing order G, P, C, N, Q.
    n->setLocalZOrder(2);
    p->sortAllChildren();
    EXPECT_EQ((Calls{"Q", "N", "C", "P", "G"}), dispatch());
}

TEST_F(EventDispatcherTest, WithoutARootNodeListenersKeepTheirOrderUntilOneExists) {
    Node* a = makeNode(root);
    Node* b = makeNode(root);
    root->onEnter();
    // With no root, node listeners cannot be sorted by drawing order.
    dispatcher->setSceneGraphRoot(nullptr);  // and no director scene runs here
    addOnNode("A", a);
    addOnNode("B", b);
    // Registration order: A was added first.
    EXPECT_EQ((Calls{"A", "B"}), dispatch());
    dispatcher->setSceneGraphRoot(root);
    // Once a root exists again, the drawing-order walk puts b, the later and so upper child,
    // first.
    EXPECT_EQ((Calls{"B", "A"}), dispatch());
}

TEST_F(EventDispatcherTest, StoppingTheEventEndsTheWalkInEveryPhase) {
    struct Row {
        std::string stopper;
        Calls expected;
    };
    // Each row names the listener that stops the event and the tags logged before the walk ends.
    const Row rows[] = {
        {"-2", {"-2"}},
        {"A", {"-2", "A"}},
        {"+2", {"-2", "A", "+2"}},
        {"none", {"-2", "A", "+2", "+4"}},
    };
    Node* a = makeNode(root);
    root->onEnter();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stopper);
        // Drops the previous row's listeners so each row starts with the same four.
        dispatcher->removeCustomEventListeners("e");
        // Makes a listener that logs its tag and stops the event when that tag is this row's
        // stopper.
        auto stopIf = [this, row](const std::string& tag) {
            return EventListenerCustom::create("e", [this, row, tag](EventCustom* event) {
                calls.push_back(tag);
                if (tag == row.stopper) {
                    event->stopPropagation();
                }
            });
        };
        // Added out of priority order; the node listener on a falls between -2 and +2.
        dispatcher->addEventListenerWithFixedPriority(stopIf("+4"), 4);
        dispatcher->addEventListenerWithFixedPriority(stopIf("-2"), -2);
        dispatcher->addEventListenerWithFixedPriority(stopIf("+2"), 2);
        dispatcher->addEventListenerWithSceneGraphPriority(stopIf("A"), a);
        // The "none" row matches no tag, so all four listeners run.
        EXPECT_EQ(row.expected, dispatch());
    }
}

// The director dispatches the same event objects every frame: a stop in one
// frame must not cut the next frame's dispatch short.
TEST_F(EventDispatcherTest, ReusedEventIsNotStillStoppedFromAnEarlierDispatch) {
    int frame = 0;
    // At priority 1 this runs before "second", and stops the event only in the first frame.
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("tick", [&](EventCustom* event) {
        calls.push_back("first");
        if (frame == 0) {
            event->stopPropagation();
        }
    }), 1);
    addFixed("second", 2, "tick");
    EventCustom tick("tick");
    // Frame 0 stops after "first"; frame 1 reaches both, so the stopped flag from frame 0 has been
    // cleared when the same object is dispatched again.
    for (const Calls& expected : {Calls{"first"}, Calls{"first", "second"}}) {
        calls.clear();
        dispatcher->dispatchEvent(&tick);
        EXPECT_EQ(expected, calls);
        ++frame;
    }
}

TEST_F(EventDispatcherTest, DisabledDispatcherIgnoresEverything) {
    // A dispatcher made directly, not through the fixture, to check its initial state.
    auto* fresh = new EventDispatcher();
    EXPECT_FALSE(fresh->isEnabled());  // until the director has its GL view
    fresh->release();

    addFixed("x", 1);
    dispatcher->setEnabled(false);
    EXPECT_FALSE(dispatcher->isEnabled());
    EXPECT_EQ(Calls{}, dispatch());
    EventCustom event("e");
    // Stopped before the dispatch: if the disabled dispatcher did any work, the flag would be
    // reset the way the previous test shows.
    event.stopPropagation();
    dispatcher->dispatchEvent(&event);
    EXPECT_TRUE(event.isStopped());  // not even touched
    dispatcher->setEnabled(true);
    EXPECT_EQ(Calls{"x"}, dispatch());
}

TEST_F(EventDispatcherTest, SceneGraphListenerIsPausedWhileItsNodeIsNotRunning) {
    Node* a = makeNode(root);
    EventListener* listener = addOnNode("A", a);
    EXPECT_TRUE(listener->isRegistered());
    // a is not running yet, so its new listener starts paused.
    EXPECT_TRUE(listener->isPaused());
    EXPECT_EQ(a, listener->getAssociatedNode());
    // Node listeners report fixed priority 0.
    EXPECT_EQ(0, listener->getFixedPriority());
    EXPECT_EQ(Calls{}, dispatch());

    root->onEnter();
    EXPECT_FALSE(listener->isPaused());
    EXPECT_EQ(Calls{"A"}, dispatch());
    // Leaving the scene pauses the listener again, and entering resumes it.
    root->onExit();
    EXPECT_EQ(Calls{}, dispatch());
    root->onEnter();
    EXPECT_EQ(Calls{"A"}, dispatch());

    // Added to a node that already runs: active at once.
    Node* b = makeNode(root);
    // b is root's later child, so it is above a and is asked first.
    addOnNode("B", b);
    EXPECT_EQ((Calls{"B", "A"}), dispatch());

    // Pausing a subtree reaches every node of it when asked to.
    dispatcher->pauseEventListenersForTarget(root, false);
    // Non-recursive pausing affects only the root's own listeners, and the root has none, so both
    // still run.
    EXPECT_EQ((Calls{"B", "A"}), dispatch());
    dispatcher->pauseEventListenersForTarget(root, true);
    EXPECT_EQ(Calls{}, dispatch());
    // Non-recursive resume reaches only b, so a stays paused.
    dispatcher->resumeEventListenersForTarget(b, false);
    EXPECT_EQ(Calls{"B"}, dispatch());
    dispatcher->resumeEventListenersForTarget(root, true);
    EXPECT_EQ((Calls{"B", "A"}), dispatch());
}

TEST_F(EventDispatcherTest, ListenersAddedDuringADispatchJoinAfterIt) {
    Node* a = makeNode(root);
    root->onEnter();
    EventListener* late = nullptr;
    EventListener* lateOnNode = nullptr;
    // The adder runs at priority 1; the -1 listener it adds would come before it if it joined this
    // dispatch at once.
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", [&](EventCustom*) {
        calls.push_back("adder");
        if (!late) {
            late = addFixed("late", -1);
            lateOnNode = addOnNode("lateOnNode", a);
            // Not sorted into anything yet: a new priority is ignored.
            dispatcher->setPriority(late, 7);
            EXPECT_EQ(-1, late->getFixedPriority());
            // A nested dispatch of another id does not add them either.
            dispatcher->dispatchCustomEvent("other");
        }
    }), 1);
    // Only the adder runs: listeners added during the dispatch wait until it ends.
    EXPECT_EQ(Calls{"adder"}, dispatch());
    ASSERT_NE(nullptr, late);
    EXPECT_TRUE(late->isRegistered());
    // a is running, so the node listener becomes active once it is added.
    EXPECT_FALSE(lateOnNode->isPaused());
    // Now in full order: late (-1), then the node listener, then the adder (+1).
    EXPECT_EQ((Calls{"late", "lateOnNode", "adder"}), dispatch());
}

TEST_F(EventDispatcherTest, ListenerRemovedDuringADispatchIsSkippedAndDroppedAfterIt) {
    EventListener* victim = addFixed("victim", 2);
    // The test's own reference keeps the listener alive after removal; heldByTest counts it.
    victim->retain();
    const unsigned int heldByTest = 1;
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", [&](EventCustom*) {
        calls.push_back("remover");
        // The guard makes the removal happen once, in the first dispatch only.
        if (victim->isRegistered()) {
            dispatcher->removeEventListener(victim);
            EXPECT_FALSE(victim->isRegistered());
            // Still held until the dispatch of its id ends.
            EXPECT_EQ(heldByTest + 1, victim->getReferenceCount());
        }
    }), 1);
    // With the autorelease reference gone, only the test and the dispatcher hold the listener: 1 +
    // 1 = 2.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(heldByTest + 1, victim->getReferenceCount());

    // The victim at priority 2 comes after the remover at 1 and is skipped because it is no longer
    // registered.
    EXPECT_EQ(Calls{"remover"}, dispatch());
    // The dispatcher's reference is released once the dispatch of "e" ends.
    EXPECT_EQ(heldByTest, victim->getReferenceCount());
    EXPECT_EQ(Calls{"remover"}, dispatch());
    victim->release();
}

TEST_F(EventDispatcherTest, ListenerRemovedAndAddedAgainInOneDispatchIsHeldOnce) {
    EventListener* back = addFixed("back", 2);
    back->retain();
    bool juggled = false;
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", [&](EventCustom*) {
        calls.push_back("juggler");
        if (!juggled) {
            juggled = true;
            dispatcher->removeEventListener(back);
            // Re-added at priority 3, still after the juggler at 1.
            dispatcher->addEventListenerWithFixedPriority(back, 3);
        }
    }), 1);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The re-added listener does not join the dispatch that is running.
    EXPECT_EQ((Calls{"juggler"}), dispatch());  // removed, re-added for later
    // The test's reference plus a single dispatcher reference: the remove and re-add do not leave
    // a second hold.
    EXPECT_EQ(2u, back->getReferenceCount());
    EXPECT_EQ((Calls{"juggler", "back"}), dispatch());
    // The juggler and back, with no duplicate entry for back.
    EXPECT_EQ(2u, dispatcher->getListeners("e")->size());
    dispatcher->removeEventListener(back);
    EXPECT_EQ(1u, back->getReferenceCount());
    EXPECT_EQ((Calls{"juggler"}), dispatch());
    back->release();
}

TEST_F(EventDispatcherTest, SetPriorityReordersFixedListeners) {
    EventListener* x = addFixed("x", 1);
    addFixed("y", 2);
    EXPECT_EQ((Calls{"x", "y"}), dispatch());
    // Priority 3 moves x after y at 2; -3 moves it back in front.
    dispatcher->setPriority(x, 3);
    EXPECT_EQ((Calls{"y", "x"}), dispatch());
    dispatcher->setPriority(x, -3);
    EXPECT_EQ((Calls{"x", "y"}), dispatch());
    // A null listener is passed; the test requires only that the call returns.
    dispatcher->setPriority(nullptr, 1);
}

TEST_F(EventDispatcherTest, RejectedListenersAreNeitherAddedNorRetained) {
    // A listener with no callback is expected to be refused by both add calls.
    auto* unavailable = EventListenerCustom::create("e", nullptr);
    auto* good = recorder("good");
    // Baseline count, which still includes the autorelease reference from create.
    const unsigned int before = good->getReferenceCount();

    dispatcher->addEventListenerWithFixedPriority(unavailable, 1);
    dispatcher->addEventListenerWithSceneGraphPriority(unavailable, root);
    dispatcher->addEventListenerWithFixedPriority(good, 0);              // 0 means scene graph
    dispatcher->addEventListenerWithSceneGraphPriority(good, nullptr);   // needs a node
    EXPECT_FALSE(unavailable->isRegistered());
    EXPECT_FALSE(good->isRegistered());
    // Refused adds leave the count where it was, so nothing was retained.
    EXPECT_EQ(before, good->getReferenceCount());
    // No listener list for "e" exists after the refusals.
    EXPECT_EQ(nullptr, dispatcher->getListeners("e"));

    EXPECT_NE(nullptr, dispatcher->addCustomEventListener("e", nullptr));  // returned, not added
    EXPECT_EQ(nullptr, dispatcher->getListeners("e"));

    dispatcher->addEventListenerWithFixedPriority(good, 1);
    // One accepted registration adds exactly one reference.
    EXPECT_EQ(before + 1, good->getReferenceCount());
    // A second registration of the same object is refused.
    dispatcher->addEventListenerWithFixedPriority(good, 2);
    EXPECT_EQ(before + 1, good->getReferenceCount());
    EXPECT_EQ(Calls{"good"}, dispatch());

    dispatcher->removeEventListener(good);
    dispatcher->removeEventListener(good);  // not held any more: nothing
    dispatcher->removeEventListener(nullptr);
    // Removing the same object again or removing null changes nothing more.
    EXPECT_EQ(before, good->getReferenceCount());
    EXPECT_EQ(nullptr, dispatcher->getListeners("e"));
}

TEST_F(EventDispatcherTest, RemovalByIdTypeAndTarget) {
    Node* parent = makeNode(root);
    Node* child = makeNode(parent);
    root->onEnter();
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](EventKeyboard::KeyCode, Event*) { calls.push_back("key"); };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    auto* mouse = EventListenerMouse::create();
    // A mouse listener without callbacks, registered only to show that removing keyboard listeners
    // by type leaves it.
    dispatcher->addEventListenerWithFixedPriority(mouse, 1);

    EventListener* onParent = addOnNode("parent", parent);
    EventListener* onChild = addOnNode("child", child);
    addFixed("fixed", 1);
    addFixed("other", 1, "other");

    EventKeyboard press(EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher->dispatchEvent(&press);
    EXPECT_EQ(Calls{"key"}, calls);

    dispatcher->removeEventListenersForType(EventListener::Type::KEYBOARD);
    // The custom listeners for "e" still run afterwards, as the later dispatch shows.
    dispatcher->removeEventListenersForType(EventListener::Type::CUSTOM);  // not a removable type
    calls.clear();
    dispatcher->dispatchEvent(&press);
    EXPECT_EQ(Calls{}, calls);
    EXPECT_FALSE(keyboard->isRegistered());
    EXPECT_TRUE(mouse->isRegistered());

    // Non-recursive removal takes only the parent's own listener and clears its associated node;
    // the child's listener stays.
    dispatcher->removeEventListenersForTarget(parent, false);
    EXPECT_FALSE(onParent->isRegistered());
    EXPECT_EQ(nullptr, onParent->getAssociatedNode());
    EXPECT_EQ((Calls{"child", "fixed"}), dispatch());
    // Re-added on the parent, then removed recursively together with the child's listener.
    addOnNode("parent", parent);
    dispatcher->removeEventListenersForTarget(parent, true);
    EXPECT_FALSE(onChild->isRegistered());
    EXPECT_EQ(Calls{"fixed"}, dispatch());

    // Removes only the listeners for id "e"; the "other" listener still runs.
    dispatcher->removeCustomEventListeners("e");
    EXPECT_EQ(Calls{}, dispatch());
    EXPECT_EQ(Calls{"other"}, dispatch("other"));
}

TEST_F(EventDispatcherTest, RemoveAllKeepsInternalIdsButTheDestructorDropsThem) {
    auto* own = new EventDispatcher();
    own->setEnabled(true);
    // Ids whose listeners are expected to survive removeAllEventListeners.
    const std::vector<std::string> internal = {"event_come_to_foreground", "event_come_to_background",
                                               "event_renderer_recreated"};
    std::vector<EventListener*> kept;
    for (const auto& id : internal) {
        kept.push_back(own->addCustomEventListener(id, [this, id](EventCustom*) { calls.push_back(id); }));
        // Retained by the test so each listener can be checked after the dispatcher is gone.
        kept.back()->retain();
    }
    EventListener* ordinary = own->addCustomEventListener("plain", [](EventCustom*) {});
    ordinary->retain();
    // Drops the autorelease references, so only the test and the dispatcher hold each listener.
    PoolManager::getInstance()->getCurrentPool()->clear();

    own->removeAllEventListeners();
    EXPECT_FALSE(ordinary->isRegistered());
    for (const auto& id : internal) {
        calls.clear();
        // Each internal listener is still registered and called.
        own->dispatchCustomEvent(id);
        EXPECT_EQ(Calls{id}, calls);
    }

    // Releasing the dispatcher unregisters the kept listeners, leaving only the test's reference
    // on each.
    own->release();
    for (EventListener* listener : kept) {
        EXPECT_FALSE(listener->isRegistered());
        EXPECT_EQ(1u, listener->getReferenceCount());
        listener->release();
    }
    EXPECT_EQ(1u, ordinary->getReferenceCount());
    ordinary->release();
}

// ---------------------------------------------------------------------------
// Soundness while callbacks change the dispatcher under a running walk

TEST_F(EventDispatcherTest, NodeDestroyedByAnEarlierListenerIsNotCalled) {
    Node* front = makeNode(root);
    // Local Z -1 puts back before front in drawing order, so front is asked first.
    Node* back = makeNode(root);   // drawn first, asked last
    back->setLocalZOrder(-1);
    root->sortAllChildren();
    root->onEnter();
    addOnNode("back", back);
    // front's listener removes back with cleanup while the walk is still going, before back's
    // turn.
    dispatcher->addEventListenerWithSceneGraphPriority(EventListenerCustom::create("e", [&](EventCustom*) {
        calls.push_back("front");
        if (back) {
            root->removeChild(back, true);  // its only owner: destroyed here
            back = nullptr;
        }
    }), front);
    addFixed("after", 1);
    // Leaves the root's child reference as back's only owner, so removal destroys it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // back's listener is not called, and the walk still reaches "after" at priority 1.
    EXPECT_EQ((Calls{"front", "after"}), dispatch());
    // The second dispatch gives the same log, with no stale entry for back left behind.
    EXPECT_EQ((Calls{"front", "after"}), dispatch());
}

TEST_F(EventDispatcherTest, PendingListenerOfANodeDestroyedInTheSameDispatchIsDropped) {
    Node* doomed = makeNode(root);
    root->onEnter();
    EventListener* pending = nullptr;
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", [&](EventCustom*) {
        calls.push_back("adder");
        if (doomed) {
            // Added during the dispatch, so it waits to be added; then its node is destroyed
            // before the dispatch ends.
            pending = addOnNode("pending", doomed);
            pending->retain();
            root->removeChild(doomed, true);
            doomed = nullptr;
        }
    }), 1);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(Calls{"adder"}, dispatch());
    ASSERT_NE(nullptr, pending);
    // The pending listener is dropped instead of being added after the dispatch.
    EXPECT_FALSE(pending->isRegistered());
    EXPECT_EQ(nullptr, pending->getAssociatedNode());
    PoolManager::getInstance()->getCurrentPool()->clear();
    // After the pool is cleared, nothing in the dispatcher still holds the pending listener.
    EXPECT_EQ(1u, pending->getReferenceCount());  // only the test's reference
    EXPECT_EQ(Calls{"adder"}, dispatch());
    pending->release();
}

TEST_F(EventDispatcherTest, ListenerWhoseCallbackDestroysItsOwnNodeSurvivesToTheEnd) {
    Node* node = makeNode(root);
    root->onEnter();
    EventListener* self = EventListenerCustom::create("e", [&](EventCustom* event) {
        calls.push_back("self");
        // During a node listener's call, the event's current target is that listener's node.
        EXPECT_EQ(node, event->getCurrentTarget());
        // The node's destructor removes this very listener, whose only owner is
        // the dispatcher.
        root->removeChild(node, true);
        node = nullptr;
        // Logged after the node, and with it this listener's registration, is gone; the test
        // expects the callback to run to the end.
        calls.push_back("still here");
    });
    dispatcher->addEventListenerWithSceneGraphPriority(self, node);
    addFixed("after", 1);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The walk continues to the fixed listener at 1 after self's node was destroyed.
    EXPECT_EQ((Calls{"self", "still here", "after"}), dispatch());
    // self is gone; only "after" remains.
    EXPECT_EQ(Calls{"after"}, dispatch());
}

// A callback that removes a listener of its own id and then dispatches that id
// again: the inner dispatch must not shorten or reorder what the outer walk reads.
TEST_F(EventDispatcherTest, NestedDispatchOfTheSameIdAfterRemovals) {
    std::vector<EventListener*> tail;
    int depth = 0;
    // head at -1 comes before t0, t1 and t2 at priorities 1 to 3.
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", [&](EventCustom*) {
        calls.push_back("head");
        // depth is raised on the first call, so the nested call to head does nothing more.
        if (depth++ == 0) {
            dispatcher->removeEventListener(tail[0]);
            dispatcher->setPriority(tail[2], -9);  // asks for a re-sort while walking
            // The inner walk logs head, t1, t2: t0 is already skipped, and t2's new priority is
            // not yet applied.
            dispatcher->dispatchCustomEvent("e");
            calls.push_back("inner done");
        }
    }), -1);
    for (int i = 0; i < 3; ++i) {
        tail.push_back(addFixed("t" + std::to_string(i), i + 1));
    }
    PoolManager::getInstance()->getCurrentPool()->clear();

    // Outer walk: head, the inner dispatch's three calls, "inner done", then t1 and t2 with t0
    // skipped.
    EXPECT_EQ((Calls{"head", "head", "t1", "t2", "inner done", "t1", "t2"}), dispatch());
    depth = 1;
    // The re-sort now applies: t2 at -9, head at -1, t1 at 2.
    EXPECT_EQ((Calls{"t2", "head", "t1"}), dispatch());
    // No node listeners were ever added for "e".
    EXPECT_EQ(nullptr, dispatcher->getListeners("e")->getSceneGraphPriorityListeners());
    // head, t1 and t2: t0 has been dropped.
    EXPECT_EQ(3u, dispatcher->getListeners("e")->size());
}

TEST_F(EventDispatcherTest, RemoveAllFromInsideACallbackThenAddAgain) {
    Node* node = makeNode(root);
    root->onEnter();
    addOnNode("node", node);
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", [&](EventCustom*) {
        calls.push_back("wiper");
        // Removes every listener, including the node listener and "late", while the walk is
        // running.
        dispatcher->removeAllEventListeners();
        // Added during the dispatch, so it waits until the dispatch ends.
        addFixed("fresh", 1);
        dispatcher->dispatchCustomEvent("e");  // nothing registered now
    }), -1);
    addFixed("late", 5);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Neither "late" (5) nor the node listener runs after the wipe, and "fresh" does not join this
    // walk.
    EXPECT_EQ(Calls{"wiper"}, dispatch());
    // Only the listener added during the wipe is left.
    EXPECT_EQ(Calls{"fresh"}, dispatch());
}

} // namespace
} // namespace kiln
