/*
 * Tests how the action manager steps, pauses, removes and releases actions and their targets. Each
 * test builds `LoggedAction`s that append "label:step" or "label:stop" to the fixture's `log`,
 * then compares that log with the order the manager is expected to produce. The fixture makes a
 * fresh manager for each test; its teardown releases the manager and then drains the current
 * autorelease pool, which frees the nodes and actions the tests created. Some tests clear the pool
 * partway through so that the manager's references are the only ones left, which shows whether it
 * keeps nodes and actions alive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/Show.h"
#include "core/AutoreleasePool.h"
#include "scene/Action.h"
#include "scene/ActionManager.h"
#include "scene/Node.h"

namespace kiln {
namespace {

// Logs "label:step" per step and "label:stop" on stop; done after `length` steps.
class LoggedAction : public Action {
public:
    // The action starts autoreleased, so the pool holds its only reference until the manager takes
    // one.
    static LoggedAction* create(const std::string& label, int length, std::vector<std::string>* log) {
        auto* action = new LoggedAction();
        action->label = label;
        action->length = length;
        action->log = log;
        action->autorelease();
        return action;
    }
    // A clone shares the label, length and log but starts with zero steps and no `onStep` hook.
    Action* clone() const override { return create(label, length, log); }
    Action* reverse() const override { return clone(); }
    // The frame delta is ignored. The hook runs after the entry is logged, so a removal made
    // inside it shows up after this action's own step in the log.
    void step(float) override {
        ++steps;
        log->push_back(label + ":step");
        if (onStep) {
            onStep();
        }
    }
    // The entry is logged before the base stop runs, so every stop appears in the log whatever the
    // base does to the target.
    void stop() override {
        log->push_back(label + ":stop");
        Action::stop();
    }
    // With length 1 the action is done after its first step. The fixture's default of 100 keeps
    // actions running through every frame these tests step.
    bool isDone() const override { return steps >= length; }

    std::string label;
    int length = 1;
    int steps = 0;
    std::vector<std::string>* log = nullptr;
    // Optional hook run on each step. Tests use it to call back into the manager while an update
    // is in progress.
    std::function<void()> onStep;
};

struct ActionManagerTest : ::testing::Test {
    void SetUp() override { manager = new ActionManager(); }
    // Releasing the manager drops its references to targets and actions; clearing the pool then
    // frees everything still held only by autorelease.
    void TearDown() override {
        manager->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    LoggedAction* action(const std::string& label, int length = 100) {
        return LoggedAction::create(label, length, &log);
    }
    ActionManager* manager = nullptr;
    std::vector<std::string> log;
};

// Targets are stepped in the order they first got an action. `second` got s1 before `first` got
// f1, so s2 runs before f1 even though it was added after it. Adding s2 with `paused` true to an
// existing target does not pause that target.
TEST_F(ActionManagerTest, StepsTargetsInFirstActionOrderSkippingPausedOnes) {
    Node* first = Node::create();
    Node* second = Node::create();
    Node* paused = Node::create();
    manager->addAction(action("s1"), second, false);
    manager->addAction(action("p1"), paused, true);
    manager->addAction(action("f1"), first, false);
    manager->addAction(action("s2"), second, true);  // the entry keeps its own flag
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(second), 2);
    manager->update(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"s1:step", "s2:step", "f1:step"}));

    // The paused node's entry was created before `first`'s, so p1 now steps ahead of f1.
    manager->resumeTarget(paused);
    manager->pauseTarget(second);
    log.clear();
    manager->update(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"p1:step", "f1:step"}));
    EXPECT_TRUE(manager->isTargetPaused(second));
}

// The reference count rises by one per target, not per action: two actions on one node take the
// count from 1 to 2.
TEST_F(ActionManagerTest, FinishedActionsStopAndTheTargetIsReleasedWithTheLastOne) {
    Node* node = Node::create();
    EXPECT_EQ(node->getReferenceCount(), 1u);
    LoggedAction* shortOne = action("short", 1);
    LoggedAction* longOne = action("long", 2);
    manager->addAction(shortOne, node, false);
    manager->addAction(longOne, node, false);
    EXPECT_EQ(node->getReferenceCount(), 2u);
    EXPECT_EQ(shortOne->getTarget(), node);
    EXPECT_EQ(shortOne->getOriginalTarget(), node);

    // `short` has length 1, so it is done after one step. It is stopped and removed in the same
    // update, before `long` steps. After the stop the target is cleared but the original target is
    // kept.
    manager->update(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"short:step", "short:stop", "long:step"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    EXPECT_EQ(shortOne->getTarget(), nullptr);
    EXPECT_EQ(shortOne->getOriginalTarget(), node);

    // `long` finishes on its second step. With the node's last action gone, the manager gives up
    // its reference and the count falls back to 1.
    manager->update(0.25f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getReferenceCount(), 1u);
}

TEST_F(ActionManagerTest, RemovalByActionAndTag) {
    Node* node = Node::create();
    Node* other = Node::create();
    LoggedAction* a = action("a");
    LoggedAction* b = action("b");
    LoggedAction* c = action("c");
    LoggedAction* d = action("d");
    a->setTag(1);
    b->setTag(2);
    c->setTag(1);
    d->setTag(1);
    manager->addAction(a, node, false);
    manager->addAction(b, node, false);
    manager->addAction(c, node, false);
    manager->addAction(d, other, false);

    // With two matches on `node`, the first one added, `a`, is returned rather than `c`. A node
    // the manager has never seen gives nullptr.
    EXPECT_EQ(manager->getActionByTag(1, node), a);
    EXPECT_EQ(manager->getActionByTag(3, node), nullptr);
    EXPECT_EQ(manager->getActionByTag(1, Node::create()), nullptr);

    manager->removeActionByTag(1, node);  // the first match only
    // Once `a` is gone, `c` is the first action on `node` with tag 1.
    EXPECT_EQ(manager->getActionByTag(1, node), c);
    manager->removeAction(nullptr);
    manager->removeAction(b);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    manager->removeAction(b);  // no longer there: nothing
    // This removes `c`. `d` has the same tag but sits on `other`, so it stays.
    manager->removeAllActionsByTag(1, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 1);

    manager->addAction(action("e"), other, false);
    manager->addAction(action("f"), other, false);
    // `e` and `f` keep the invalid tag, and the lookup returns the first of them, `e`, which is
    // retagged to 1. Removing tag 1 then takes `d` and `e`, leaving `f` as the single action.
    manager->getActionByTag(Action::INVALID_TAG, other)->setTag(1);
    manager->removeAllActionsByTag(1, other);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 1);
    manager->removeAllActionsFromTarget(other);
    manager->removeAllActionsFromTarget(nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 0);
    // With all of its actions removed, the manager has released `other`.
    EXPECT_EQ(other->getReferenceCount(), 1u);
}

// In the first case `first` removes itself, `second` still steps in the same frame, and next frame
// only `second` logs. In the second case `second` never runs, and the next frame logs nothing.
TEST_F(ActionManagerTest, RemovalsDuringAStepAreSafe) {
    struct Case {
        const char* label;
        std::function<void(ActionManager*, Node*, LoggedAction*)> during;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"an action removing itself lets the next one run",
         [](ActionManager* m, Node*, LoggedAction* self) { m->removeAction(self); },
         {"first:step", "second:step"}},
        {"removing every action of the running target",
         [](ActionManager* m, Node* n, LoggedAction*) { m->removeAllActionsFromTarget(n); },
         {"first:step"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        Node* node = Node::create();
        LoggedAction* first = action("first");
        LoggedAction* second = action("second");
        first->onStep = [&, node, first] { c.during(manager, node, first); };
        manager->addAction(first, node, false);
        manager->addAction(second, node, false);
        // The pool's references go, so only the manager keeps the actions alive.
        node->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();
        manager->update(0.25f);
        EXPECT_EQ(log, c.expected);
        log.clear();
        manager->update(0.25f);
        // Only the self-removal case has two expected entries. There `second` survives and logs
        // once in the next frame; otherwise nothing is left to log.
        size_t expectedNext = c.expected.size() == 2 ? 1u : 0u;
        EXPECT_EQ(log.size(), expectedNext);
        manager->removeAllActionsFromTarget(node);
        // The one remaining reference is this test's own retain.
        EXPECT_EQ(node->getReferenceCount(), 1u);
        node->release();
    }
}

// After the pool is cleared the manager is the node's only owner, so the node is destroyed in the
// same update that finishes its last action.
TEST_F(ActionManagerTest, KeepsTheNodeAliveWhileItHasActions) {
    bool destroyed = false;
    test::WatchedNode* node = test::WatchedNode::create(&destroyed);
    manager->addAction(action("only", 2), node, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(destroyed);
    manager->update(0.1f);
    EXPECT_FALSE(destroyed);
    manager->update(0.1f);  // done: stopped, removed, the node released
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(log, (std::vector<std::string>{"only:step", "only:step", "only:stop"}));
}

// The instant action does nothing until the first update, even one with a zero delta. That update
// applies it, stops it and removes it, and the node is released again.
TEST_F(ActionManagerTest, InstantActionsActStopAndLeaveInTheFirstFrame) {
    Node* node = Node::create();
    node->setVisible(false);
    manager->addAction(Show::create(), node, false);
    EXPECT_FALSE(node->isVisible());
    manager->update(0.0f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getReferenceCount(), 1u);
}

// An action added to the node being stepped runs after `adder` in the same frame, and a node that
// first gets an action during the frame is also stepped in that frame. The `steps == 1` guard
// limits the additions to the first step.
TEST_F(ActionManagerTest, ActionsAddedDuringAFrameRunInThatFrame) {
    Node* first = Node::create();
    Node* later = Node::create();
    LoggedAction* adder = action("adder");
    adder->onStep = [&] {
        if (adder->steps == 1) {
            manager->addAction(action("same-node"), first, false);
            manager->addAction(action("new-node"), later, false);
        }
    };
    manager->addAction(adder, first, false);
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"adder:step", "same-node:step", "new-node:step"}));
}

// In each case `a` acts once, on its first step, while the manager is stepping `own`. Each case
// then checks what else ran that frame and how many actions remain on each node.
TEST_F(ActionManagerTest, ReentrantRemovalsAcrossNodes) {
    struct Case {
        const char* label;
        // What the first node's action does in its step; `self` and the nodes.
        std::function<void(ActionManager*, Action* self, Node* own, Node* other)> during;
        std::vector<std::string> firstFrame;
        ssize_t ownLeft;
        ssize_t otherLeft;
    };
    // In the second case the added interval has no journal, so it leaves no trace in the log; only
    // the count of 1 shows it is on `own`. In the fourth case, tag 9 removes `b` before its turn
    // comes.
    const Case cases[] = {
        {"removing a later node's actions skips that node",
         [](ActionManager* m, Action*, Node*, Node* other) { m->removeAllActionsFromTarget(other); },
         {"a:step", "b:step"}, 2, 0},
        {"emptying the own node and adding again keeps the element",
         [](ActionManager* m, Action*, Node* own, Node*) {
             m->removeAllActionsFromTarget(own);
             m->addAction(test::RecordingInterval::create(5, nullptr), own, false);
         },
         {"a:step", "other:step"}, 1, 1},
        {"removing every action of every node",
         [](ActionManager* m, Action*, Node*, Node*) { m->removeAllActions(); }, {"a:step"}, 0, 0},
        {"removing the next action of the own node",
         [](ActionManager* m, Action*, Node* own, Node*) { m->removeActionByTag(9, own); },
         {"a:step", "other:step"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        Node* own = Node::create();
        Node* other = Node::create();
        // These retains keep both nodes alive across the pool clear and every removal, so the
        // final counts of 1 are the test's own references.
        own->retain();
        other->retain();
        LoggedAction* a = action("a");
        LoggedAction* b = action("b");
        b->setTag(9);
        a->onStep = [&, a, own, other] {
            if (a->steps == 1) {
                c.during(manager, a, own, other);
            }
        };
        manager->addAction(a, own, false);
        manager->addAction(b, own, false);
        manager->addAction(action("other"), other, false);
        PoolManager::getInstance()->getCurrentPool()->clear();
        manager->update(0.1f);
        EXPECT_EQ(log, c.firstFrame);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(own), c.ownLeft);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), c.otherLeft);
        // This drops the manager's references to both nodes before the counts are checked.
        manager->removeAllActions();
        EXPECT_EQ(own->getReferenceCount(), 1u);
        EXPECT_EQ(other->getReferenceCount(), 1u);
        own->release();
        other->release();
    }
}

// With tags {1, 1, 2, 1, 3}, removing tag 1 takes t0, t1 and t3, and t2 and t4 keep their order.
TEST_F(ActionManagerTest, TagRemovalKeepsOrderAndHonoursTheOriginalTarget) {
    Node* node = Node::create();
    const int tags[] = {1, 1, 2, 1, 3};
    std::vector<LoggedAction*> actions;
    for (int i = 0; i < 5; ++i) {
        actions.push_back(action("t" + std::to_string(i)));
        actions.back()->setTag(tags[i]);
        manager->addAction(actions.back(), node, false);
    }
    manager->removeAllActionsByTag(1, node);
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"t2:step", "t4:step"}));

    // Another original target: still found, no longer removed by tag.
    actions[2]->setOriginalTarget(Node::create());
    // The lookup by tag still finds the action, but removal by tag leaves it in place, so two
    // actions remain.
    EXPECT_EQ(manager->getActionByTag(2, node), actions[2]);
    manager->removeActionByTag(2, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);
    // Removals never stop an action.
    manager->removeAllActionsFromTarget(node);
    // No ":stop" entries appear, so neither the removals by tag nor the removal of the whole
    // target stopped anything.
    EXPECT_EQ(log, (std::vector<std::string>{"t2:step", "t4:step"}));
}

// Only targets that were running are returned and paused. Resuming that list therefore leaves the
// node added as paused still paused.
TEST_F(ActionManagerTest, PauseAllAndResumeRestoreExactlyTheRunningTargets) {
    Node* running = Node::create();
    Node* paused = Node::create();
    manager->addAction(action("r"), running, false);
    manager->addAction(action("p"), paused, true);
    Vector<Node*> wasRunning = manager->pauseAllRunningActions();
    ASSERT_EQ(wasRunning.size(), 1);
    EXPECT_EQ(wasRunning.at(0), running);
    manager->update(0.1f);
    EXPECT_TRUE(log.empty());
    manager->resumeTargets(wasRunning);
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"r:step"}));
    EXPECT_TRUE(manager->isTargetPaused(paused));

    // Pausing a node without actions leaves a later element unpaused.
    Node* fresh = Node::create();
    // The node has no actions yet, so the pause is not kept: its first action below starts
    // unpaused.
    manager->pauseTarget(fresh);
    manager->addAction(action("f"), fresh, false);
    EXPECT_FALSE(manager->isTargetPaused(fresh));
}

}  // namespace
}  // namespace kiln
