/*
 * Steps progress actions on a ProgressTimer in half-second steps and records the percentage after
 * each one. ProgressTo takes its start from the timer's percentage whenever it runs, while
 * ProgressFromTo sets its own start, capped at 100 on the timer; reverse and clone are checked for
 * both. Nodes that are not timers are left unchanged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "actions/ProgressFromTo.h"
#include "actions/ProgressTo.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "ActionTestSupport.h"

namespace kiln {
namespace {

using test::ActionFixture;

class ProgressActionTest : public ActionFixture {
protected:
    // A timer around a new sprite, already set to the given percentage.
    ProgressTimer* timerAt(float percent) {
        ProgressTimer* timer = ProgressTimer::create(Sprite::create());
        timer->setPercentage(percent);
        return timer;
    }
    // Percentages seen after each of `steps` steps of 0.5 s.
    std::vector<float> trace(ActionInterval* action, ProgressTimer* timer, int steps) {
        std::vector<float> seen;
        // In the expected values the first half-second step gives the starting percentage, the
        // second the midpoint and the third the goal.
        manager->addAction(action, timer, false);
        for (int i = 0; i < steps; ++i) {
            manager->update(0.5f);
            seen.push_back(timer->getPercentage());
        }
        return seen;
    }
};

TEST_F(ProgressActionTest, SteppedPercentages) {
    struct Case {
        const char* name;
        ActionInterval* action;
        float start;
        std::vector<float> expected;
    };
    // Shared by the three last cases, so its reverse and clone start from the same action.
    ProgressFromTo* up = ProgressFromTo::create(1.0f, 0.0f, 100.0f);
    const Case cases[] = {
        {"ProgressTo down from 80", ProgressTo::create(1.0f, 50.0f), 80.0f, {80.0f, 65.0f, 50.0f}},
        {"ProgressTo at its goal", ProgressTo::create(1.0f, 100.0f), 100.0f, {100.0f, 100.0f, 100.0f}},
        {"ProgressTo clone", ProgressTo::create(1.0f, 50.0f)->clone(), 0.0f, {0.0f, 25.0f, 50.0f}},
        {"ProgressFromTo clamped at the timer", ProgressFromTo::create(1.0f, 120.0f, 0.0f), 30.0f,
         {100.0f, 60.0f, 0.0f}},
        {"ProgressFromTo up", up, 50.0f, {0.0f, 50.0f, 100.0f}},
        {"ProgressFromTo reversed", up->reverse(), 0.0f, {100.0f, 50.0f, 0.0f}},
        {"ProgressFromTo clone", up->clone(), 100.0f, {0.0f, 50.0f, 100.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trace(c.action, timerAt(c.start), 3), c.expected);
    }
}

TEST_F(ProgressActionTest, ProgressToTakesItsStartAtEveryRunAndHasNoReverse) {
    ProgressTo* to = ProgressTo::create(1.0f, 50.0f);
    EXPECT_EQ(to->reverse(), nullptr);
    EXPECT_EQ(trace(to, timerAt(0.0f), 3), (std::vector<float>{0.0f, 25.0f, 50.0f}));
    // Run again from 100, the same action starts from 100 rather than its earlier start.
    EXPECT_EQ(trace(to, timerAt(100.0f), 3), (std::vector<float>{100.0f, 75.0f, 50.0f}));
}

TEST_F(ProgressActionTest, OtherNodesAreLeftAlone) {
    Node* node = Node::create();
    node->setPosition(3, 4);
    // Neither action moves a plain node, and both finish so nothing stays running on it.
    run(ProgressTo::create(1.0f, 50.0f), node, 3, 0.5f);
    run(ProgressFromTo::create(1.0f, 0.0f, 50.0f), node, 3, 0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

}  // namespace
}  // namespace kiln
