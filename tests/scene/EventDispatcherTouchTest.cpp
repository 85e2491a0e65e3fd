/*
 * Tests how touch events are routed to one-by-one and all-at-once listeners. SetUp gives two Touch
 * objects the ids 0 and 1. Helper factories make one-by-one listeners that claim chosen ids and
 * all-at-once listeners, and every callback logs name, phase and touch ids into the fixture's log.
 * touch() sends a fresh EventTouch through the dispatcher and checks that the event's own touch
 * list is unchanged. The tests cover claiming, swallowing, stopping, node order, and removals made
 * from inside touch callbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventDispatcherFixture.h"
#include "core/EventListenerTouch.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "scene/EventDispatcher.h"
#include "scene/Node.h"

namespace kiln {
namespace {

using test::Calls;

// Touches 0 and 1, listeners that log "<name> <phase> <touch ids>".
class EventDispatcherTouchTest : public test::EventDispatcherFixture {
protected:
    // The fixture's SetUp runs first so the dispatcher and root exist.
    void SetUp() override {
        EventDispatcherFixture::SetUp();
        touches[0].setTouchInfo(0, 10, 10);
        touches[1].setTouchInfo(1, 20, 20);
    }

    // Concatenates ids without separators: touches 0 and 1 give "01".
    static std::string ids(const std::vector<Touch*>& list) {
        std::string out;
        for (Touch* t : list) {
            out += std::to_string(t->getID());
        }
        return out;
    }

    // Claims the touches whose id is in `claims`.
    EventListenerTouchOneByOne* oneByOne(const std::string& name, const std::string& claims, bool swallow) {
        auto* listener = EventListenerTouchOneByOne::create();
        auto log = [this, name](const char* phase, Touch* t) {
            calls.push_back(name + " " + phase + " " + std::to_string(t->getID()));
        };
        // Claims a touch when its id's digits occur in claims: "" claims nothing and "01" claims
        // both.
        listener->onTouchBegan = [log, claims](Touch* t, Event*) {
            log("began", t);
            return claims.find(std::to_string(t->getID())) != std::string::npos;
        };
        listener->onTouchMoved = [log](Touch* t, Event*) { log("moved", t); };
        listener->onTouchEnded = [log](Touch* t, Event*) { log("ended", t); };
        listener->onTouchCancelled = [log](Touch* t, Event*) { log("cancelled", t); };
        listener->setSwallowTouches(swallow);
        return listener;
    }

    EventListenerTouchAllAtOnce* allAtOnce(const std::string& name) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto log = [this, name](const char* phase, const std::vector<Touch*>& list) {
            calls.push_back(name + " " + phase + " " + ids(list));
        };
        listener->onTouchesBegan = [log](const std::vector<Touch*>& l, Event*) { log("began", l); };
        listener->onTouchesMoved = [log](const std::vector<Touch*>& l, Event*) { log("moved", l); };
        listener->onTouchesEnded = [log](const std::vector<Touch*>& l, Event*) { log("ended", l); };
        listener->onTouchesCancelled = [log](const std::vector<Touch*>& l, Event*) { log("cancelled", l); };
        return listener;
    }

    // Builds a fresh event on each call, so no stopped flag or state carries over between calls.
    Calls touch(EventTouch::EventCode code, std::vector<Touch*> list) {
        calls.clear();
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        dispatcher->dispatchEvent(&event);
        EXPECT_EQ(list, event.getTouches());  // the event's own list is never changed
        return calls;
    }

    Touch touches[2];
};

using Code = EventTouch::EventCode;

TEST_F(EventDispatcherTouchTest, EveryNonSwallowingClaimerGetsTheLaterPhases) {
    auto* first = oneByOne("A", "0", false);
    auto* second = oneByOne("B", "0", false);
    // A at priority 1 is asked before B at 2.
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    dispatcher->addEventListenerWithFixedPriority(second, 2);

    EXPECT_EQ((Calls{"A began 0", "B began 0"}), touch(Code::BEGAN, {&touches[0]}));
    // A claimed touch 0 on BEGAN.
    EXPECT_EQ(1u, first->getClaimedTouches().size());
    EXPECT_EQ((Calls{"A moved 0", "B moved 0"}), touch(Code::MOVED, {&touches[0]}));
    EXPECT_EQ((Calls{"A ended 0", "B ended 0"}), touch(Code::ENDED, {&touches[0]}));
    // ENDED releases each listener's claim.
    EXPECT_TRUE(first->getClaimedTouches().empty());
    EXPECT_TRUE(second->getClaimedTouches().empty());
    // The gesture is over: a stray move reaches nobody.
    EXPECT_EQ(Calls{}, touch(Code::MOVED, {&touches[0]}));
}

TEST_F(EventDispatcherTouchTest, ClaimAndSwallowDecideWhoSeesATouch) {
    struct Row {
        const char* name;
        std::string firstClaims;
        bool firstSwallows;
        Calls began;
        Calls ended;
    };
    const Row rows[] = {
        {"swallowed by the first", "0", true, {"A began 0"}, {"A ended 0"}},
        {"claimed, not swallowed", "0", false, {"A began 0", "B began 0"}, {"A ended 0", "B ended 0"}},
        {"refused: swallowing does not apply", "", true, {"A began 0", "B began 0"}, {"B ended 0"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the previous row's listeners so each row starts with only A and B.
        dispatcher->removeEventListenersForType(EventListener::Type::TOUCH_ONE_BY_ONE);
        // A at -1 is asked before B.
        dispatcher->addEventListenerWithFixedPriority(oneByOne("A", row.firstClaims, row.firstSwallows), -1);
        dispatcher->addEventListenerWithFixedPriority(oneByOne("B", "0", false), 1);
        EXPECT_EQ(row.began, touch(Code::BEGAN, {&touches[0]}));
        EXPECT_EQ(row.ended, touch(Code::ENDED, {&touches[0]}));
    }
}

TEST_F(EventDispatcherTouchTest, SwallowedTouchesAreWithheldFromAllAtOnceListeners) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("A", "0", true), 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("M"), 2);

    // A claims and swallows touch 0 and refuses touch 1, so the all-at-once listener gets only
    // touch 1.
    EXPECT_EQ((Calls{"A began 0", "A began 1", "M began 1"}), touch(Code::BEGAN, {&touches[0], &touches[1]}));
    // Touch 1 was claimed by no one-by-one listener: none of their callbacks
    // runs for it, yet the all-at-once listener still gets it.
    EXPECT_EQ((Calls{"A moved 0", "M moved 1"}), touch(Code::MOVED, {&touches[0], &touches[1]}));
    // CANCELLED goes to the claimer of touch 0 like any later phase.
    EXPECT_EQ((Calls{"A cancelled 0", "M cancelled 1"}), touch(Code::CANCELLED, {&touches[0], &touches[1]}));
    // Everything swallowed: the all-at-once listeners are not called at all.
    EXPECT_EQ((Calls{"A began 0"}), touch(Code::BEGAN, {&touches[0]}));
}

TEST_F(EventDispatcherTouchTest, AllAtOnceAloneGetsEveryTouch) {
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("M"), 1);
    // With no one-by-one listener, one call receives both touches.
    EXPECT_EQ((Calls{"M began 01"}), touch(Code::BEGAN, {&touches[0], &touches[1]}));
    EXPECT_EQ((Calls{"M ended 01"}), touch(Code::ENDED, {&touches[0], &touches[1]}));
}

TEST_F(EventDispatcherTouchTest, StopInAOneByOneListenerEndsTheWholeEvent) {
    auto* stopper = oneByOne("S", "01", false);
    // Wraps the logging callback so the event is stopped before the touch is claimed.
    auto began = stopper->onTouchBegan;
    stopper->onTouchBegan = [began](Touch* t, Event* e) {
        e->stopPropagation();
        return began(t, e);
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("B", "01", false), 2);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("M"), 3);
    // Touch 1 and the all-at-once listener are not served.
    EXPECT_EQ((Calls{"S began 0"}), touch(Code::BEGAN, {&touches[0], &touches[1]}));
    // The claim was still recorded.
    EXPECT_EQ((Calls{"S ended 0", "M ended 01"}), touch(Code::ENDED, {&touches[0], &touches[1]}));
}

TEST_F(EventDispatcherTouchTest, TouchListenersOnNodesAreAskedTopmostFirst) {
    Node* below = makeNode(root);
    Node* above = makeNode(root);
    root->onEnter();
    // below claims and swallows touch 0; above claims nothing.
    dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("below", "0", true), below);
    dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("above", "", false), above);
    std::vector<Node*> targets;
    auto* spy = EventListenerTouchAllAtOnce::create();
    spy->onTouchesBegan = [&](const std::vector<Touch*>&, Event* e) { targets.push_back(e->getCurrentTarget()); };
    // On the root, which is drawn beneath its children, so it is asked after both of them.
    dispatcher->addEventListenerWithSceneGraphPriority(spy, root);
    // Nobody claims touch 1, so it reaches the spy with the root as current target.
    EXPECT_EQ((Calls{"above began 1", "below began 1"}), touch(Code::BEGAN, {&touches[1]}));
    EXPECT_EQ((std::vector<Node*>{root}), targets);
    EXPECT_EQ((Calls{"above began 0", "below began 0"}), touch(Code::BEGAN, {&touches[0]}));
    EXPECT_EQ(1u, targets.size());  // touch 0 was swallowed by "below"
}

// Callbacks that remove listeners and destroy nodes while touches are routed.
TEST_F(EventDispatcherTouchTest, RemovalsFromTouchCallbacksAreSafe) {
    Node* holder = makeNode(root);
    root->onEnter();
    auto* victimAll = allAtOnce("M");
    // On a node, so destroying the node removes this listener.
    dispatcher->addEventListenerWithSceneGraphPriority(victimAll, holder);
    auto* victimOne = oneByOne("V", "0", false);
    // At priority 5, after the remover at -5.
    dispatcher->addEventListenerWithFixedPriority(victimOne, 5);

    auto* remover = EventListenerTouchOneByOne::create();
    remover->onTouchBegan = [&](Touch*, Event*) {
        calls.push_back("remover");
        if (holder) {
            root->removeChild(holder, true);  // takes victimAll with it
            holder = nullptr;
            dispatcher->removeEventListener(victimOne);
            // Also removes the remover itself.
            dispatcher->removeEventListenersForType(EventListener::Type::TOUCH_ONE_BY_ONE);
        }
        return true;
    };
    // Runs first and claims every touch it is asked about.
    dispatcher->addEventListenerWithFixedPriority(remover, -5);
    PoolManager::getInstance()->getCurrentPool()->clear();

    // The remover took itself out too: touch 1 finds nobody.
    EXPECT_EQ((Calls{"remover"}), touch(Code::BEGAN, {&touches[0], &touches[1]}));
    // No one-by-one listener list remains.
    EXPECT_EQ(nullptr, dispatcher->getListeners(EventListenerTouchOneByOne::LISTENER_ID));
    // The remover's claim went with it, so ENDED reaches nobody.
    EXPECT_EQ(Calls{}, touch(Code::ENDED, {&touches[0], &touches[1]}));
}

} // namespace
} // namespace kiln
