#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/ActionEase.h"
#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/EaseSine.h"
#include "actions/MoveBy.h"
#include "actions/Repeat.h"
#include "actions/RepeatForever.h"
#include "actions/ReverseTime.h"
#include "actions/Sequence.h"
#include "actions/Spawn.h"
#include "actions/Speed.h"
#include "actions/TargetedAction.h"
#include "scene/Node.h"

namespace kiln {
namespace {

FiniteTimeAction* const END = nullptr;
constexpr int TAG = 7;

// How a call inside the running action stops it.
enum class StopKind { AllActions, Action, ByTag, AllByTag, RemoveFromParent };

const char* stopName(StopKind kind) {
    switch (kind) {
    case StopKind::AllActions: return "stopAllActions";
    case StopKind::Action: return "stopAction(outer)";
    case StopKind::ByTag: return "stopActionByTag";
    case StopKind::AllByTag: return "stopAllActionsByTag";
    case StopKind::RemoveFromParent: return "removeFromParent";
    }
    return "";
}

// A runner node (a child of `parent`) and a second node that targeted actions
// move, both on the fixture's manager. Composites are built from three kinds of
// part: the stopping call, probe calls and moves by (100, 0) over 0.5 s; once
// the stop has run no probe may run and no node may move.
class StoppedCompositeTest : public test::ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        parent = Node::create();
        runner = Node::create();
        other = Node::create();
        for (Node* node : {parent, runner, other}) {
            node->setActionManager(manager);
        }
        parent->addChild(runner);
        // Kept across pool drains; the runner also for reading after a
        // removal that cleans it up.
        for (Node* node : {parent, runner, other}) {
            node->retain();
        }
    }
    void TearDown() override {
        for (Node* node : {parent, runner, other}) {
            node->release();
        }
        ActionFixture::TearDown();
    }

    void stopBy(StopKind kind, Action* outer) {
        switch (kind) {
        case StopKind::AllActions: runner->stopAllActions(); break;
        case StopKind::Action: runner->stopAction(outer); break;
        case StopKind::ByTag: runner->stopActionByTag(TAG); break;
        case StopKind::AllByTag: runner->stopAllActionsByTag(TAG); break;
        case StopKind::RemoveFromParent: runner->removeFromParent(); break;
        }
    }

    // The call that stops `*outer` the way `kind` says, noting where the
    // nodes were at that moment.
    FiniteTimeAction* stopper(StopKind kind, Action** outer) {
        return CallFunc::create([this, kind, outer] {
            ++stops;
            stopped = true;
            runnerAtStop = runner->getPosition();
            otherAtStop = other->getPosition();
            stopBy(kind, *outer);
        });
    }
    FiniteTimeAction* probe() {
        return CallFunc::create([this] {
            if (stopped) {
                ++probesAfterStop;
            }
        });
    }
    static FiniteTimeAction* move() { return MoveBy::create(0.5f, Vec2(100, 0)); }
    static FiniteTimeAction* delay() { return DelayTime::create(0.1f); }

    Node* parent = nullptr;
    Node* runner = nullptr;
    Node* other = nullptr;
    int stops = 0;
    bool stopped = false;
    int probesAfterStop = 0;
    Vec2 runnerAtStop;
    Vec2 otherAtStop;
};

struct Composite {
    const char* label;
    // Builds the composite from the stopping call S, probes P and moves M.
    std::function<Action*(FiniteTimeAction* S, const std::function<FiniteTimeAction*()>& P,
                          const std::function<FiniteTimeAction*()>& M, Node* other)>
        build;
    float dt;
};

// Every way a part of a composite can stop the composite from inside, over
// every composite: nothing after the stop acts, in that step or later.
TEST_F(StoppedCompositeTest, NothingAfterTheStopActs) {
    auto D = [] { return delay(); };
    const Composite composites[] = {
        {"sequence", [&](auto S, auto P, auto M, Node*) { return Sequence::create(D(), S, P(), M(), END); }, 0.05f},
        {"sequence ending a move",
         [&](auto S, auto, auto M, Node*) { return Sequence::create(M(), S, M(), END); }, 1.0f / 60},
        {"nested sequence",
         [&](auto S, auto P, auto M, Node*) {
             FiniteTimeAction* inner = Sequence::create(S, P(), M(), END);
             return Sequence::create(D(), inner, P(), M(), END);
         },
         0.05f},
        {"spawn",
         [&](auto S, auto P, auto M, Node*) {
             return Spawn::createWithTwoActions(Sequence::create(D(), S, END),
                                                Sequence::create(D(), P(), M(), END));
         },
         0.05f},
        {"repeat, the stop ending a repetition",
         [&](auto S, auto P, auto M, Node*) { return Repeat::create(Sequence::create(P(), M(), S, END), 3); },
         0.3f},
        {"repeat, several repetitions in one step",
         [&](auto S, auto P, auto, Node*) { return Repeat::create(Sequence::create(D(), P(), S, END), 5); }, 0.45f},
        {"repeat forever",
         [&](auto S, auto P, auto M, Node*) {
             return RepeatForever::create(Sequence::create(P(), M(), S, END));
         },
         0.2f},
        {"ease-wrapped",
         [&](auto S, auto P, auto M, Node*) {
             return EaseSineInOut::create(Sequence::create(D(), S, P(), M(), END));
         },
         0.05f},
        {"speed",
         [&](auto S, auto P, auto M, Node*) {
             return Speed::create(Sequence::create(D(), S, P(), M(), END), 2.0f);
         },
         0.05f},
        {"targeted",
         [&](auto S, auto P, auto M, Node* forced) {
             FiniteTimeAction* targeted = TargetedAction::create(forced, Sequence::create(D(), S, P(), M(), END));
             return Sequence::create(targeted, P(), M(), END);
         },
         0.05f},
        {"reverse time",
         [&](auto S, auto P, auto, Node*) { return ReverseTime::create(Sequence::create(S, P(), D(), END)); },
         0.05f},
        {"mixed nesting",
         [&](auto S, auto P, auto M, Node* forced) {
             FiniteTimeAction* eased = EaseSineInOut::create(Sequence::create(D(), S, P(), M(), END));
             FiniteTimeAction* targeted = TargetedAction::create(forced, M());
             FiniteTimeAction* repeated = Repeat::create(Sequence::create(D(), P(), END), 4);
             auto* spawn = Spawn::create(eased, Sequence::create(D(), targeted, END), repeated, END);
             return RepeatForever::create(Sequence::create(spawn, P(), END));
         },
         0.05f},
    };
    const StopKind kinds[] = {StopKind::AllActions, StopKind::Action, StopKind::ByTag, StopKind::AllByTag,
                              StopKind::RemoveFromParent};
    for (const Composite& composite : composites) {
        for (StopKind kind : kinds) {
            SCOPED_TRACE(std::string(composite.label) + " / " + stopName(kind));
            stops = 0;
            stopped = false;
            probesAfterStop = 0;
            if (!runner->getParent()) {
                parent->addChild(runner);
            }
            runner->setPosition(Vec2::ZERO);
            other->setPosition(Vec2::ZERO);
            Action* outer = nullptr;
            outer = composite.build(
                stopper(kind, &outer), [this] { return probe(); }, [] { return move(); }, other);
            ASSERT_NE(outer, nullptr);
            outer->setTag(TAG);
            manager->addAction(outer, runner, false);
            for (int i = 0; i < 40; ++i) {
                manager->update(composite.dt);
            }
            EXPECT_EQ(stops, 1);
            EXPECT_EQ(probesAfterStop, 0);
            EXPECT_EQ(runner->getPosition(), runnerAtStop);
            EXPECT_EQ(other->getPosition(), otherAtStop);
            EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(runner), 0);
            manager->removeAllActions();
        }
    }
}

// A stopped action runs again from its start, on its node or another one,
// whether it is run again later or from inside the call that stopped it.
TEST_F(StoppedCompositeTest, AStoppedActionRunsAgainFromItsStart) {
    struct Case {
        const char* label;
        bool sameNode;
        bool fromTheCall;
    };
    const Case cases[] = {
        {"on its node, later", true, false},
        {"on another node, later", false, false},
        {"on its node, from the stopping call", true, true},
        {"on another node, from the stopping call", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* first = Node::create();
        Node* second = c.sameNode ? first : Node::create();
        int calls = 0;
        int probes = 0;
        Action* sequence = nullptr;
        // Stops its sequence on its first call only.
        auto* stopOnce = CallFunc::create([&] {
            if (++calls == 1) {
                manager->removeAction(sequence);
                if (c.fromTheCall) {
                    manager->addAction(sequence, second, false);
                }
            }
        });
        auto* count = CallFunc::create([&] { ++probes; });
        sequence = Sequence::create(delay(), stopOnce, count, move(), END);
        manager->addAction(sequence, first, false);
        for (int i = 0; i < 4; ++i) {
            manager->update(0.05f);
        }
        ASSERT_EQ(calls, 1);
        if (!c.fromTheCall) {
            EXPECT_EQ(probes, 0);
            EXPECT_EQ(first->getPosition(), Vec2::ZERO);
            manager->addAction(sequence, second, false);
        }
        for (int i = 0; i < 30; ++i) {
            manager->update(0.05f);
        }
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(probes, 1);
        EXPECT_EQ(second->getPosition(), Vec2(100, 0));
        if (!c.sameNode) {
            EXPECT_EQ(first->getPosition(), Vec2::ZERO);
        }
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(second), 0);
        manager->removeAllActions();
    }
}

// A call that takes its own node out of the scene frees it once the step is
// over; until then the node and the action live, and the rest of the action
// does nothing more (no use of freed memory under the sanitizers).
TEST_F(StoppedCompositeTest, ACallThatFreesItsOwnNodeEndsItsAction) {
    bool destroyed = false;
    Node* watched = test::WatchedNode::create(&destroyed);
    watched->setActionManager(manager);
    parent->addChild(watched);
    bool aliveInTheCall = false;
    auto* removeSelf = CallFunc::create([&] {
        stopped = true;
        watched->removeFromParent();
        aliveInTheCall = !destroyed;
    });
    FiniteTimeAction* inner = Sequence::create(removeSelf, probe(), move(), END);
    manager->addAction(RepeatForever::create(Sequence::create(delay(), inner, probe(), END)), watched, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (int i = 0; i < 4 && !destroyed; ++i) {
        manager->update(0.05f);
    }
    EXPECT_TRUE(aliveInTheCall);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(probesAfterStop, 0);
}

// Stopping a part, which the manager does not list, or another node's
// actions is no stop of this action: it goes on as before.
TEST_F(StoppedCompositeTest, StoppingAPartOrAnotherNodeIsNoStop) {
    FiniteTimeAction* part = move();
    int probes = 0;
    auto* stopOthers = CallFunc::create([&] {
        runner->stopAction(part);
        other->stopAllActions();
    });
    auto* count = CallFunc::create([&] { ++probes; });
    run(Sequence::create(delay(), stopOthers, count, part, END), runner, 30, 0.05f);
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(runner->getPosition(), Vec2(100, 0));
}

}  // namespace
}  // namespace kiln
