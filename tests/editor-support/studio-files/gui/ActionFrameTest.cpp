/*
 * Tests for the studio keyframe classes, which turn a keyframe into an action. Each test makes a
 * frame with `make`, sets its values, calls `getAction`, and then uses `applyAt` to start the
 * action on a widget in the scene and apply it at one point in time. The tests cover easing
 * choice, Bézier parameter handling, the value each kind of frame sets, relative rotation from a
 * source frame and the base class that has no action.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include "actions/ActionInterval.h"
#include "actions/EaseBezierAction.h"
#include "actions/EaseBounce.h"
#include "actions/EaseElastic.h"
#include "actions/EaseSine.h"
#include "actions/MoveTo.h"
#include "actions/TweenFunction.h"
#include "editor-support/studio-files/gui/ActionFrame.h"
#include "support/LogCapture.h"
#include "support/UiTestSupport.h"
#include "ui/Widget.h"

namespace kiln {
namespace {

using namespace kilnstudio;

// Gives each test a fresh widget in the fixture's scene to run actions on.
class ActionFrameTest : public test::UiFixture {
protected:
    // The widget is added to the scene, which keeps it alive through autorelease.
    void SetUp() override {
        widget = ui::Widget::create();
        scene->addChild(widget);
    }
    // Starts the action on the widget and applies it at `t` (0..1).
    void applyAt(ActionInterval* action, float t) {
        // `getAction` may return null, so the check runs before the action is used.
        ASSERT_NE(action, nullptr);
        // `startWithTarget` reads the widget's starting values, so anything the widget should
        // start from must be set before `applyAt`.
        action->startWithTarget(widget);
        action->update(t);
    }
    // Frames are allocated with `new` and handed to autorelease at once, so tests never release
    // them.
    template <class T>
    static T* make() {
        auto* frame = new T();
        frame->autorelease();
        return frame;
    }

    ui::Widget* widget = nullptr;
};

// Maps easing-type numbers to the action class `getAction` builds, and checks that the duration
// passes through unchanged.
TEST_F(ActionFrameTest, EasingTypeChoosesTheWrapper) {
    struct Case {
        int easingType;
        const std::type_info& type;
    };
    // 0, 31 and -2 give the plain `MoveTo`, so numbers outside the easing range get no wrapper. -1
    // picks the Bézier easing, and the others pick their named ease.
    const std::vector<Case> cases = {
        {0, typeid(MoveTo)},           {31, typeid(MoveTo)},          {-2, typeid(MoveTo)},
        {1, typeid(EaseSineIn)},       {3, typeid(EaseSineInOut)},    {22, typeid(EaseElasticIn)},
        {24, typeid(EaseElasticInOut)}, {30, typeid(EaseBounceInOut)}, {-1, typeid(EaseBezierAction)},
    };
    for (const auto& c : cases) {
        auto* frame = make<ActionMoveFrame>();
        frame->setPosition(Vec2(100, 50));
        // The type is set before `getAction` is called, because the wrapper is chosen when the
        // action is built.
        frame->setEasingType(c.easingType);
        frame->setEasingParameter({0.0f, 0.2f, 0.8f, 1.0f});
        // The 2.0 passed here should come back as the action's duration.
        ActionInterval* action = frame->getAction(2.0f);
        ASSERT_NE(action, nullptr) << c.easingType;
        // `typeid` on the dereferenced action gives its dynamic type, so a wrapper and a plain
        // `MoveTo` can be told apart.
        EXPECT_EQ(typeid(*action), c.type) << "easing type " << c.easingType;
        EXPECT_FLOAT_EQ(action->getDuration(), 2.0f) << c.easingType;
    }
}

// Checks the plain move at its end point, then the sine-in move halfway through.
TEST_F(ActionFrameTest, MoveFrameEasesTowardsItsPosition) {
    widget->setPosition(Vec2(0, 0));
    auto* frame = make<ActionMoveFrame>();
    frame->setPosition(Vec2(100, 50));
    applyAt(frame->getAction(1.0f), 1.0f);
    EXPECT_EQ(widget->getPosition(), Vec2(100, 50));

    widget->setPosition(Vec2(0, 0));
    frame->setEasingType(1);  // sine in
    applyAt(frame->getAction(1.0f), 0.5f);
    // At t 0.5 the move covers 100 · sineEaseIn(0.5) of its 100-unit x distance.
    EXPECT_NEAR(widget->getPositionX(), 100 * tweenfunc::sineEaseIn(0.5f), 1e-3);
}

// The editor writes four Bézier values; a frame with fewer must neither read
// past its list nor stop playing: the missing values follow a straight curve.
TEST_F(ActionFrameTest, BezierEasingWithMissingParametersStaysInBounds) {
    struct Case {
        std::vector<float> parameters;
        float expectedAtHalf;  // of a 0..100 move
    };
    // An empty list, one value and three values all expect 50 at t 0.5, the same as a straight
    // line. Four values give the Bézier curve.
    const std::vector<Case> cases = {
        {{}, 50.0f},
        {{0.0f}, 50.0f},
        {{0.0f, 1.0f / 3.0f, 2.0f / 3.0f}, 50.0f},
        {{0.0f, 0.0f, 0.0f, 1.0f}, 100 * tweenfunc::bezieratFunction(0, 0, 0, 1, 0.5f)},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        widget->setPosition(Vec2(0, 0));
        auto* frame = make<ActionMoveFrame>();
        frame->setPosition(Vec2(100, 0));
        // -1 selects the Bézier easing, which reads these parameters.
        frame->setEasingType(-1);
        frame->setEasingParameter(c.parameters);
        applyAt(frame->getAction(1.0f), 0.5f);
        EXPECT_NEAR(widget->getPositionX(), c.expectedAtHalf, 1e-3) << c.parameters.size();
        // A warning is logged only when fewer than four parameters are given.
        EXPECT_EQ(log.contains("Bezier easing with"), c.parameters.size() < 4) << c.parameters.size();
    }
}

// Checks that fade, tint and scale frames set their values on the widget, and that each kind
// reports its keyframe type.
TEST_F(ActionFrameTest, KindsSetTheirValues) {
    auto* fade = make<ActionFadeFrame>();
    // The frame stores 300 as given. Only the widget's opacity gets cut down.
    fade->setOpacity(300);
    EXPECT_EQ(fade->getOpacity(), 300);
    applyAt(fade->getAction(0.5f), 1.0f);
    EXPECT_EQ(widget->getOpacity(), 44);  // low 8 bits of 300

    auto* tint = make<ActionTintFrame>();
    // A new tint frame defaults to white.
    EXPECT_EQ(tint->getColor(), Color3B(255, 255, 255));
    tint->setColor(Color3B(10, 20, 30));
    applyAt(tint->getAction(0.5f), 1.0f);
    EXPECT_EQ(widget->getColor(), Color3B(10, 20, 30));

    auto* scale = make<ActionScaleFrame>();
    EXPECT_EQ(scale->getScaleX(), 1.0f);
    scale->setScaleX(2);
    scale->setScaleY(3);
    applyAt(scale->getAction(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2);
    EXPECT_FLOAT_EQ(widget->getScaleY(), 3);

    // Each frame kind paired with the keyframe type `getFrameType` should report for it.
    const std::vector<std::pair<int, ActionFrame*>> kinds = {
        {kKeyframeMove, make<ActionMoveFrame>()},  {kKeyframeScale, scale}, {kKeyframeRotate, make<ActionRotationFrame>()},
        {kKeyframeTint, tint}, {kKeyframeFade, fade}};
    for (const auto& k : kinds) {
        EXPECT_EQ(k.second->getFrameType(), k.first);
    }
}

// With a source rotation frame, the action turns the widget by the difference between the two
// frames. Without a source, or with a source of another kind, it turns to the frame's absolute
// angle.
TEST_F(ActionFrameTest, RotationFromASourceTurnsByTheDifference) {
    auto* source = make<ActionRotationFrame>();
    source->setRotation(30);
    auto* frame = make<ActionRotationFrame>();
    frame->setRotation(90);

    widget->setRotation(10);
    // The widget starts at 10 and the frames differ by 90 - 30 = 60.
    applyAt(frame->getAction(1.0f, source), 1.0f);
    EXPECT_FLOAT_EQ(widget->getRotation(), 70);  // 10 + (90 - 30)

    widget->setRotation(10);
    // With no source given, the widget goes straight to 90.
    applyAt(frame->getAction(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(widget->getRotation(), 90);

    // A source of another kind cannot give a difference: the absolute form.
    widget->setRotation(10);
    // A move frame used as the source gives the same result as having no source.
    applyAt(frame->getAction(1.0f, make<ActionMoveFrame>()), 1.0f);
    EXPECT_FLOAT_EQ(widget->getRotation(), 90);
}

// Both forms of `getAction` on the base class return null and log one message each.
TEST_F(ActionFrameTest, BaseFrameBuildsNothingAndSaysSo) {
    test::LogCapture log;
    auto* frame = make<ActionFrame>();
    EXPECT_EQ(frame->getAction(1.0f), nullptr);
    EXPECT_EQ(frame->getAction(1.0f, frame), nullptr);
    // One message for each of the two calls above.
    EXPECT_EQ(log.count("Need a definition of <getAction> for ActionFrame"), 2);
}

} // namespace
} // namespace kiln
