/*
 * Tests the tween action: it turns progress into a value between a start and an end and passes it,
 * with its key, to a target that implements `ActionTweenDelegate`. `TweenedNode` records each key
 * and value in order, and the shared fixture steps the tween through a private action manager. The
 * cases check forward, reversed and cloned tweens, an exact final value, targets that take no
 * values, and restarts on a new target.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "actions/ActionTween.h"
#include "ActionTestSupport.h"

namespace kiln {
namespace {

using test::ActionFixture;

// A node that takes tweened values and notes them with their keys.
class TweenedNode : public Node, public ActionTweenDelegate {
public:
    static TweenedNode* create() {
        auto* node = new TweenedNode();
        node->init();
        node->autorelease();
        return node;
    }
    // Each delivered key and value is appended in the order it arrives.
    void updateTweenAction(float value, const std::string& key) override { received.emplace_back(key, value); }

    std::vector<std::pair<std::string, float>> received;
};

class ActionTweenTest : public ActionFixture {};

TEST_F(ActionTweenTest, DeliversValuesFromStartToExactEnd) {
    struct Case {
        const char* name;
        ActionTween* action;
        const char* key;
        std::vector<float> values;
    };
    ActionTween* forward = ActionTween::create(1.0f, "zoomScale", 1.0f, 2.0f);
    const Case cases[] = {
        {"forward", forward, "zoomScale", {1.0f, 1.25f, 1.5f, 1.75f, 2.0f}},
        {"reverse", forward->reverse(), "zoomScale", {2.0f, 1.75f, 1.5f, 1.25f, 1.0f}},
        {"clone", forward->clone(), "zoomScale", {1.0f, 1.25f, 1.5f, 1.75f, 2.0f}},
        // An awkward range still lands exactly on its end value.
        {"thirds", ActionTween::create(0.3f, "sliderXPosition", 0.1f, 0.7f), "sliderXPosition", {0.1f, 0.3f, 0.5f, 0.7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenedNode* node = TweenedNode::create();
        // The first frame is expected to deliver the start value, so n values need n frames of
        // duration/(n−1). For "forward" that is 1.0/4 = 0.25. For "thirds" it is 0.3/3 = 0.1,
        // which gives 0.1, 0.3, 0.5 and 0.7.
        const float dt = c.action->getDuration() / static_cast<float>(c.values.size() - 1);
        run(c.action, node, static_cast<int>(c.values.size()), dt);
        ASSERT_EQ(node->received.size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(node->received[i].first, c.key);
            EXPECT_NEAR(node->received[i].second, c.values[i], 1e-5f) << "step " << i;
        }
        // Exact equality is required here, stricter than the 1e-5 tolerance used for the values
        // along the way.
        EXPECT_EQ(node->received.back().second, c.values.back()) << "the last value is exact";
        EXPECT_TRUE(c.action->isDone());
    }
}

// A plain node is not a delegate, so the tween runs to the end without delivering anything. When
// it is started again on a delegate, update(0.5) must give 0 + 0.5 × 10 = 5.
TEST_F(ActionTweenTest, PlainNodesReceiveNothingAndRestartsRecomputeTheDelta) {
    ActionTween* tween = ActionTween::create(1.0f, "k", 0.0f, 10.0f);
    Node* plain = Node::create();
    run(tween, plain, 3, 0.5f);  // nothing to deliver to, and no crash
    EXPECT_TRUE(tween->isDone());

    TweenedNode* node = TweenedNode::create();
    tween->startWithTarget(node);
    tween->update(0.5f);
    ASSERT_EQ(node->received.size(), 1u);
    EXPECT_FLOAT_EQ(node->received[0].second, 5.0f);
}

}  // namespace
}  // namespace kiln
