// Nodes driven by a real director: frames, the action manager's priority and
// touch conversion through the GL view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Scheduler.h"
#include "core/Touch.h"
#include "director/Director.h"
#include "scene/Action.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

std::vector<std::string>* g_journal = nullptr;

class StepAction : public Action {
public:
    static StepAction* create() {
        auto* action = new StepAction();
        action->autorelease();
        return action;
    }
    Action* clone() const override { return create(); }
    Action* reverse() const override { return create(); }
    bool isDone() const override { return false; }
    void step(float) override { g_journal->push_back("action"); }
};

class UpdatingNode : public Node {
public:
    static UpdatingNode* create() {
        auto* node = new UpdatingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void update(float dt) override {
        g_journal->push_back("update");
        lastDelta = dt;
    }
    float lastDelta = 0.0f;
};

TEST(NodeTestDirector, FramesAdvanceActionsBeforeNodeUpdatesOnlyWhileRunning) {
    test::DirectorTestEnv env{false};
    Director* director = env.director();
    std::vector<std::string> journal;
    g_journal = &journal;

    Scene* scene = Scene::create();
    UpdatingNode* node = UpdatingNode::create();
    node->scheduleUpdateWithPriority(Scheduler::PRIORITY_NON_SYSTEM_MIN);
    node->runAction(StepAction::create());
    scene->addChild(node);
    EXPECT_FALSE(node->isRunning());

    director->runWithScene(scene);
    env.step(0.25f);
    env.step(0.25f);
    EXPECT_TRUE(node->isRunning());
    EXPECT_TRUE(node->isTransitionFinished());
    ASSERT_GE(journal.size(), 2u);
    // The action manager's system priority runs before the lowest other priority.
    for (size_t i = 0; i + 1 < journal.size(); i += 2) {
        EXPECT_EQ(journal[i], "action");
        EXPECT_EQ(journal[i + 1], "update");
    }

    // Removed with cleanup: nothing of it runs any more.
    node->retain();
    node->removeFromParent();
    journal.clear();
    env.step(0.25f);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->release();
    g_journal = nullptr;
}

TEST(NodeTestDirector, TouchesConvertThroughTheViewAndTheNode) {
    test::DirectorTestEnv env{false, 960, 640};
    Node* node = Node::create();
    node->setPosition(100, 50);
    node->setScale(2);
    node->setContentSize(Size(40, 20));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));

    auto* touch = new Touch();
    touch->setTouchInfo(0, 300, 200);  // view coordinates, y down
    // The view's unprojection through the 3D projection is good to about half a point.
    Vec2 location = touch->getLocation();
    EXPECT_NEAR(location.x, 300, 0.5f);
    EXPECT_NEAR(location.y, 440, 0.5f);

    // The anchor (20, 10) sits on (100, 50); scale 2 about it.
    Vec2 inNode = node->convertTouchToNodeSpace(touch);
    EXPECT_NEAR(inNode.x, 20 + (location.x - 100) / 2.0f, 1e-3f);
    EXPECT_NEAR(inNode.y, 10 + (location.y - 50) / 2.0f, 1e-3f);
    Vec2 inNodeAR = node->convertTouchToNodeSpaceAR(touch);
    EXPECT_NEAR(inNodeAR.x, (location.x - 100) / 2.0f, 1e-3f);
    EXPECT_NEAR(inNodeAR.y, (location.y - 50) / 2.0f, 1e-3f);
    touch->release();
}

}  // namespace
}  // namespace kiln
