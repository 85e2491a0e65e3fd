#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/Action.h"
#include "actions/ActionManager.h"
#include "core/AutoreleasePool.h"
#include "scene/Node.h"

namespace kiln {
namespace {

// Logs "label:step" per step and "label:stop" on stop; done after `length` steps.
class LoggedAction : public Action {
public:
    static LoggedAction* create(const std::string& label, int length, std::vector<std::string>* log) {
        auto* action = new LoggedAction();
        action->label = label;
        action->length = length;
        action->log = log;
        action->autorelease();
        return action;
    }
    Action* clone() const override { return create(label, length, log); }
    Action* reverse() const override { return clone(); }
    void step(float) override {
        ++steps;
        log->push_back(label + ":step");
        if (onStep) {
            onStep();
        }
    }
    void stop() override {
        log->push_back(label + ":stop");
        Action::stop();
    }
    bool isDone() const override { return steps >= length; }

    std::string label;
    int length = 1;
    int steps = 0;
    std::vector<std::string>* log = nullptr;
    std::function<void()> onStep;
};

struct ActionManagerTest : ::testing::Test {
    void SetUp() override { manager = new ActionManager(); }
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

    manager->resumeTarget(paused);
    manager->pauseTarget(second);
    log.clear();
    manager->update(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"p1:step", "f1:step"}));
    EXPECT_TRUE(manager->isTargetPaused(second));
}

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

    manager->update(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"short:step", "short:stop", "long:step"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    EXPECT_EQ(shortOne->getTarget(), nullptr);
    EXPECT_EQ(shortOne->getOriginalTarget(), node);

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

    EXPECT_EQ(manager->getActionByTag(1, node), a);
    EXPECT_EQ(manager->getActionByTag(3, node), nullptr);
    EXPECT_EQ(manager->getActionByTag(1, Node::create()), nullptr);

    manager->removeActionByTag(1, node);  // the first match only
    EXPECT_EQ(manager->getActionByTag(1, node), c);
    manager->removeAction(nullptr);
    manager->removeAction(b);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    manager->removeAction(b);  // no longer there: nothing
    manager->removeAllActionsByTag(1, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 1);

    manager->addAction(action("e"), other, false);
    manager->addAction(action("f"), other, false);
    manager->getActionByTag(Action::INVALID_TAG, other)->setTag(1);
    manager->removeAllActionsByTag(1, other);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 1);
    manager->removeAllActionsFromTarget(other);
    manager->removeAllActionsFromTarget(nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 0);
    EXPECT_EQ(other->getReferenceCount(), 1u);
}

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
        size_t expectedNext = c.expected.size() == 2 ? 1u : 0u;
        EXPECT_EQ(log.size(), expectedNext);
        manager->removeAllActionsFromTarget(node);
        EXPECT_EQ(node->getReferenceCount(), 1u);
        node->release();
    }
}

}  // namespace
}  // namespace kiln
