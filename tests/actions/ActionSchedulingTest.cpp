#include <gtest/gtest.h>

#include <vector>

#include "ActionTestSupport.h"
#include "actions/RepeatForever.h"
#include "actions/Sequence.h"
#include "director/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

using test::RecordingInterval;

// Actions run by nodes advance with the director's frames: the scheduler
// drives the director's action manager with each frame's fixed delta.
TEST(ActionSchedulingTest, DirectorFramesDriveTheTimingRule) {
    test::DirectorTestEnv env{false};
    Scene* scene = Scene::create();
    Node* node = Node::create();
    scene->addChild(node);
    auto* action = RecordingInterval::create(2, nullptr);
    action->retain();  // read after the manager has let it go
    node->runAction(action);
    // Not running yet: started at once, but paused.
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_TRUE(env.director()->getActionManager()->isTargetPaused(node));

    env.director()->runWithScene(scene);
    for (int frame = 0; frame < 12 && node->getNumberOfRunningActions() > 0; ++frame) {
        env.step(0.5f);
    }
    EXPECT_EQ(action->updates, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    action->release();
}

TEST(ActionSchedulingTest, PausedNodesKeepTheirProgress) {
    test::DirectorTestEnv env{false};
    Scene* scene = Scene::create();
    Node* node = Node::create();
    scene->addChild(node);
    env.director()->runWithScene(scene);
    env.step(0.5f);
    auto* action = RecordingInterval::create(1, nullptr);
    action->retain();
    node->runAction(action);
    env.step(0.25f);
    env.step(0.25f);
    node->pause();
    env.step(0.25f);
    env.step(0.25f);
    node->resume();
    env.step(0.25f);
    EXPECT_EQ(action->updates, (std::vector<float>{0, 0.25f, 0.5f}));
    action->release();
}

TEST(ActionSchedulingTest, RepeatForeverHasNoEffectInsideAContainer) {
    test::DirectorTestEnv env{false};
    std::vector<std::string> journal;
    Node* node = Node::create();
    auto* inner = RecordingInterval::create(1, &journal, "i");
    Sequence* sequence = Sequence::create(RepeatForever::create(inner),
                                          RecordingInterval::create(1, &journal, "after"),
                                          static_cast<FiniteTimeAction*>(nullptr));
    EXPECT_FLOAT_EQ(sequence->getDuration(), 1);
    sequence->startWithTarget(node);
    sequence->update(0.5f);
    // The forever part is started, updated through its empty update and
    // stopped; its inner action is started only.
    EXPECT_EQ(journal, (std::vector<std::string>{"i:start", "after:start", "after:update:0.500"}));
}

}  // namespace
}  // namespace kiln
