/*
 * Drives interval actions step by step and checks the progress they report, using
 * RecordingInterval, which records each update value and can write start and stop lines to a
 * journal. Further tests cover the zero-duration rule, restarts, targets, Speed's delta scaling,
 * Follow's clamping of a layer within a world rectangle, and what clone copies.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <typeinfo>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/ActionInstant.h"
#include "actions/ExtraAction.h"
#include "actions/Follow.h"
#include "actions/MoveBy.h"
#include "actions/Speed.h"
#include "director/Director.h"
#include "scene/Node.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

using test::RecordingInterval;

class ActionIntervalTest : public test::ActionFixture {};

TEST_F(ActionIntervalTest, StepsTurnElapsedTimeIntoProgress) {
    struct Case {
        const char* label;
        float duration;
        bool forceDuration;  // through setDuration, bypassing the 0 rule
        std::vector<float> deltas;
        std::vector<float> progress;
        int doneAfter;  // steps after which isDone answers true
    };
    // The first step always reports 0 and does not count its delta. After that, progress is
    // elapsed over duration, clamped to 0..1. Duration 2 by halves reports 0, then 0.5/2, 1/2,
    // 1.5/2 and 2/2. Duration 0 is raised to FLT_EPSILON, so the second step reaches 1. In the
    // negative case, 0 - 0.5 clamps to 0, then -0.5 + 0.75 gives 0.25.
    const Case cases[] = {
        {"duration 2 by halves", 2, false, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {0, 0.25f, 0.5f, 0.75f, 1}, 5},
        {"duration 0 takes two steps", 0, false, {0.1f, 0.1f}, {0, 1}, 2},
        {"the first step reports 0 whatever the delta", 1, false, {5, 0.25f}, {0, 0.25f}, -1},
        {"setDuration(0) never reaches 1", 0, true, {0.1f}, {0}, 0},
        {"a negative delta keeps progress at 0", 1, false, {0.1f, -0.5f, 0.75f}, {0, 0, 0.25f}, -1},
        {"an overshoot clamps to 1", 1, false, {0.1f, 0.6f, 0.6f}, {0, 0.6f, 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto* action = RecordingInterval::create(c.duration, nullptr);
        if (c.forceDuration) {
            action->setDuration(c.duration);
        }
        action->startWithTarget(Node::create());
        // doneAfter 0 means the action is done before any step; -1 means isDone is never checked.
        if (c.doneAfter == 0) {
            EXPECT_TRUE(action->isDone());
        }
        for (size_t i = 0; i < c.deltas.size(); ++i) {
            action->step(c.deltas[i]);
            if (c.doneAfter > 0) {
                // isDone must turn true exactly on step doneAfter and not before.
                EXPECT_EQ(action->isDone(), static_cast<int>(i) + 1 >= c.doneAfter) << "after step " << i + 1;
            }
        }
        ASSERT_EQ(action->updates.size(), c.progress.size());
        for (size_t i = 0; i < c.progress.size(); ++i) {
            EXPECT_FLOAT_EQ(action->updates[i], c.progress[i]) << "update " << i;
        }
    }
}

TEST_F(ActionIntervalTest, DurationRuleAndRestart) {
    auto* zero = RecordingInterval::create(0, nullptr);
    // Both 0 and -0 become FLT_EPSILON through create, unlike setDuration.
    EXPECT_EQ(zero->getDuration(), FLT_EPSILON);
    auto* negativeZero = RecordingInterval::create(-0.0f, nullptr);
    EXPECT_EQ(negativeZero->getDuration(), FLT_EPSILON);

    // A second start resets elapsed time and the first tick.
    auto* action = RecordingInterval::create(1, nullptr);
    Node* node = Node::create();
    action->startWithTarget(node);
    action->step(0);
    action->step(0.75f);
    EXPECT_FLOAT_EQ(action->getElapsed(), 0.75f);
    action->startWithTarget(node);
    EXPECT_FLOAT_EQ(action->getElapsed(), 0);
    // After a restart, this step is again the first tick, so a 0.5 delta still reports 0.
    action->step(0.5f);
    EXPECT_FLOAT_EQ(action->updates.back(), 0);
    EXPECT_FLOAT_EQ(action->getAmplitudeRate(), 0);
}

TEST_F(ActionIntervalTest, TargetsDescriptionAndBaseAnswers) {
    Node* node = Node::create();
    auto* action = RecordingInterval::create(1, nullptr);
    action->setTag(7);
    EXPECT_EQ(action->description(), "<Action | Tag = 7");
    action->startWithTarget(node);
    EXPECT_EQ(action->getTarget(), node);
    // stop clears the target but keeps the original target.
    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), node);

    ExtraAction* extra = ExtraAction::create();
    // An ExtraAction is done from the start, and its reverse is a new object.
    EXPECT_TRUE(extra->isDone());
    EXPECT_EQ(extra->getDuration(), 0);
    ExtraAction* extraReverse = extra->reverse();
    ASSERT_NE(extraReverse, nullptr);
    EXPECT_NE(extraReverse, extra);
}

TEST_F(ActionIntervalTest, SpeedScalesTheInnerDelta) {
    struct Case {
        const char* label;
        float speed;
        std::vector<float> deltas;
        float lastProgress;
        bool done;
    };
    // Each delta after the first tick is multiplied by the speed. At speed 2, 0.25 + 0.25 gives an
    // inner elapsed time of 1, which finishes. 0.25 + 0.2 gives 0.9. Speed 0 never advances, and a
    // negative speed drives elapsed below 0, which clamps to 0.
    const Case cases[] = {
        {"speed 2 ends after deltas adding to 0.5", 2, {0.1f, 0.25f, 0.25f}, 1, true},
        {"speed 2 not yet", 2, {0.1f, 0.25f, 0.2f}, 0.9f, false},
        {"speed 0 freezes", 0, {0.1f, 5, 5}, 0, false},
        {"a negative speed stays at 0", -1, {0.1f, 0.5f}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto* inner = RecordingInterval::create(1, nullptr);
        Speed* speed = Speed::create(inner, c.speed);
        ASSERT_NE(speed, nullptr);
        speed->startWithTarget(Node::create());
        for (float dt : c.deltas) {
            speed->step(dt);
        }
        EXPECT_FLOAT_EQ(inner->updates.front(), 0);
        EXPECT_NEAR(inner->updates.back(), c.lastProgress, 1e-6);
        EXPECT_EQ(speed->isDone(), c.done);
    }

    std::vector<std::string> journal;
    auto* inner = RecordingInterval::create(1, &journal, "in");
    Speed* speed = Speed::create(inner, 3);
    // A clone copies the inner action into a new object and keeps the speed; the reverse keeps
    // speed 3.
    Speed* clone = speed->clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->getInnerAction(), inner);
    EXPECT_FLOAT_EQ(clone->getSpeed(), 3);
    Speed* reversed = speed->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getSpeed(), 3);
    // The inner action is stopped with the speed.
    speed->startWithTarget(Node::create());
    speed->stop();
    EXPECT_EQ(journal, (std::vector<std::string>{"in:start", "in:stop"}));
    // Without an inner action, create gives null.
    EXPECT_EQ(Speed::create(nullptr, 1), nullptr);
}

class FollowTest : public test::ActionFixture {
protected:
    test::DirectorTestEnv env{false, 960, 640};
};

TEST_F(FollowTest, CentresTheFollowedNodeWithinTheWorld) {
    struct Case {
        const char* label;
        Rect world;
        Vec2 followed;
        Vec2 expected;
    };
    // With a 960x640 screen, the layer sits at the half screen (480,320) minus the followed
    // position. With a boundary, x is clamped to -(2000 - 960) = -1040..0 and y to -(2000 - 640) =
    // -1360..0. At (100,100), 380 and 220 clamp to 0. At (1990,1990), -1510 and -1670 clamp to
    // -1040 and -1360.
    const Case cases[] = {
        {"no boundary, no clamping", Rect::ZERO, Vec2(2000, -100), Vec2(480 - 2000, 320 + 100)},
        {"inside a large world", Rect(0, 0, 2000, 2000), Vec2(1000, 1000), Vec2(-520, -680)},
        {"clamped at the world's left and bottom", Rect(0, 0, 2000, 2000), Vec2(100, 100), Vec2(0, 0)},
        {"clamped at the world's right and top", Rect(0, 0, 2000, 2000), Vec2(1990, 1990), Vec2(-1040, -1360)},
        // left = -(400 - 960) = 560, right = 0: both become 280.
        {"narrower than the screen keeps x at the mean", Rect(0, 0, 400, 2000), Vec2(1000, 1000),
         Vec2(280, -680)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* layer = Node::create();
        Node* followed = Node::create();
        followed->setPosition(c.followed);
        Follow* follow = Follow::create(followed, c.world);
        ASSERT_NE(follow, nullptr);
        // Only Rect::ZERO means no boundary.
        EXPECT_EQ(follow->isBoundarySet(), !c.world.equals(Rect::ZERO));
        follow->startWithTarget(layer);
        follow->step(0.1f);
        EXPECT_FLOAT_EQ(layer->getPosition().x, c.expected.x);
        EXPECT_FLOAT_EQ(layer->getPosition().y, c.expected.y);
    }
}

TEST_F(FollowTest, ScreenSizedWorldNeverMovesAndStopsWhenTheNodeLeaves) {
    Node* layer = Node::create();
    layer->setPosition(Vec2(7, 9));
    Node* followed = Node::create();
    followed->setPosition(Vec2(300, 300));
    Follow* follow = Follow::create(followed, Rect(0, 0, 960, 640));
    follow->startWithTarget(layer);
    follow->step(0.1f);
    // A world the size of the screen leaves no room to scroll, so the layer keeps its own (7,9).
    EXPECT_EQ(layer->getPosition(), Vec2(7, 9));

    // Not running from the start; running while in a running scene.
    EXPECT_TRUE(follow->isDone());
    followed->onEnter();
    EXPECT_FALSE(follow->isDone());
    followed->onExit();
    EXPECT_TRUE(follow->isDone());

    Follow* clone = follow->clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->isBoundarySet());
    EXPECT_NE(follow->reverse(), nullptr);
    // create with no node to follow gives null.
    EXPECT_EQ(Follow::create(nullptr), nullptr);
}

TEST_F(ActionIntervalTest, ClonesAreFreshObjectsOfTheSameClass) {
    Node* node = Node::create();
    MoveBy* move = MoveBy::create(2, Vec2(10, 0));
    move->setTag(5);
    run(move, node, 2, 0.5f);
    MoveBy* clone = move->clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, move);
    EXPECT_EQ(typeid(*clone), typeid(MoveBy));
    EXPECT_EQ(clone->getTarget(), nullptr);
    EXPECT_EQ(clone->getOriginalTarget(), nullptr);
    // A clone starts fresh: no targets, the invalid tag, elapsed time 0 and one reference. Only
    // the class and the duration 2 carry over.
    EXPECT_EQ(clone->getTag(), Action::INVALID_TAG);
    EXPECT_FLOAT_EQ(clone->getElapsed(), 0);
    EXPECT_FLOAT_EQ(clone->getDuration(), 2);
    EXPECT_EQ(clone->getReferenceCount(), 1u);
}

}  // namespace
}  // namespace kiln
