/*
 * Drives three value controls, a slider, a stepper and a round potentiometer, with simulated
 * touches and frames from the shared extension fixture, and checks the values, ranges, sprite
 * states and events they produce. Each fixture puts its control at a known place, so touch
 * coordinates map to known values: the slider's x to a fraction of its track, the stepper's two
 * halves to minus and plus, and the knob's angle around its centre to a fraction of a turn.
 * SilentStepper sets the stepper's continuous flag so the repeat timing can be checked with and
 * without an event per step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ExtensionTestSupport.h"
#include "extensions/ControlPotentiometer.h"
#include "extensions/ControlSlider.h"
#include "extensions/ControlStepper.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace kiln::test {
namespace {

using extension::Control;
using extension::ControlPotentiometer;
using extension::ControlSlider;
using extension::ControlStepper;
using ET = Control::EventType;

// ---------------------------------------------------------------- slider

class ControlSliderTest : public ExtensionFixture {
protected:
    // Track 200 x 20 centred at (480, 320): x 380 gives the minimum, 580 the maximum.
    ControlSlider* makeSlider() {
        // Track and progress are both 200 wide, so the progress shows value x 200 of its width;
        // the 20-wide thumb sets how far past the track a touch is still taken.
        ControlSlider* slider =
            ControlSlider::create(solidSprite(200, 20), solidSprite(200, 20), solidSprite(20, 20));
        slider->setPosition(Vec2(480, 320));
        scene->addChild(slider);
        return slider;
    }
};

TEST_F(ControlSliderTest, TouchesSetTheValueFromTheFingersX) {
    ScopedScriptLog scripts;
    ControlSlider* slider = makeSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(scripts.log->controlMasks, std::vector<int>{256});  // once, at initialisation
    EXPECT_FLOAT_EQ(slider->getValue(), 0);

    const struct {
        float x;
        float value;
    } steps[] = {{380, 0}, {430, 0.25f}, {480, 0.5f}, {580, 1}, {585, 1}, {375, 0}};
    // Each value is (x - 380) / 200 clamped to 0..1: 430 gives 50 / 200 = 0.25, while 585 and 375
    // lie past the track ends and clamp to 1 and 0. The thumb's x and the progress width are the
    // value times 200, in the slider's own coordinates, whose origin is the track's left end.
    down(380, 320);
    // While pressed, the selected thumb replaces the normal one.
    EXPECT_TRUE(slider->isSelected());
    EXPECT_FALSE(slider->getThumbSprite()->isVisible());
    EXPECT_TRUE(slider->getSelectedThumbSprite()->isVisible());
    for (const auto& s : steps) {
        move(s.x, 320);
        EXPECT_NEAR(slider->getValue(), s.value, 1e-5) << "x " << s.x;
        EXPECT_NEAR(slider->getThumbSprite()->getPositionX(), s.value * 200, 1e-3);
        EXPECT_NEAR(slider->getProgressSprite()->getTextureRect().size.width, s.value * 200, 1e-3);
    }
    move(480, 320);
    up(480, 320);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    EXPECT_NEAR(slider->getValue(), 0.5f, 1e-5);
    // The widened box takes a touch half a thumb beyond the track, not more.
    down(372, 320);
    EXPECT_TRUE(slider->isSelected());
    up(372, 320);
    down(365, 320);
    EXPECT_FALSE(slider->isSelected());
    up(365, 320);
}

TEST_F(ControlSliderTest, RangesAndAllowedRanges) {
    ControlSlider* slider = makeSlider();
    // The allowed range 0.2..0.8 limits what a touch can set, so the track's ends now give 0.2 and
    // 0.8.
    slider->setMinimumAllowedValue(0.2f);
    slider->setMaximumAllowedValue(0.8f);
    down(380, 320);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.2f);
    move(580, 320);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.8f);
    up(580, 320);
    // setValue is not held to the allowed range: 1 stands.
    slider->setValue(1);
    EXPECT_FLOAT_EQ(slider->getValue(), 1);

    // Raising the minimum past the maximum moves the maximum and its allowed
    // value with it, so a touch can reach the new maximum.
    slider->setMinimumValue(5);
    // The maximum becomes the new minimum plus 1, and the value is clamped up to 5.
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 6);
    EXPECT_FLOAT_EQ(slider->getMaximumAllowedValue(), 6);
    EXPECT_FLOAT_EQ(slider->getValue(), 5);
    tap(580, 320);
    EXPECT_FLOAT_EQ(slider->getValue(), 6);
    // Lowering the maximum below the minimum puts the minimum at the maximum less 1, and its
    // allowed value with it.
    slider->setMaximumValue(2);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 1);
    EXPECT_FLOAT_EQ(slider->getMinimumAllowedValue(), 1);
    tap(380, 320);
    EXPECT_FLOAT_EQ(slider->getValue(), 1);
}

TEST_F(ControlSliderTest, DisablingAndCancelling) {
    ControlSlider* slider = makeSlider();
    down(380, 320);
    // Disabling fades the thumb to opacity 128 but lets a slide already under way go on; a later
    // tap is ignored.
    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    move(480, 320);  // a slide under way goes on
    EXPECT_NEAR(slider->getValue(), 0.5f, 1e-5);
    up(480, 320);
    tap(580, 320);
    EXPECT_NEAR(slider->getValue(), 0.5f, 1e-5);
    slider->setEnabled(true);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 255);

    down(430, 320);
    // A cancel ends the selection and swaps the thumb sprites back, as a lift does.
    cancel(430, 320);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    EXPECT_FALSE(slider->getSelectedThumbSprite()->isVisible());
}

// ---------------------------------------------------------------- stepper

// Only the initialiser sets `continuous`; this one turns it off afterwards.
class SilentStepper : public ControlStepper {
public:
    // _continuous is written after init, replacing the value init gives it; with false the stepper
    // still steps while held but posts one event, at the lift.
    static ControlStepper* create(Sprite* minus, Sprite* plus, bool continuous) {
        auto* stepper = new SilentStepper();
        stepper->initWithMinusSpriteAndPlusSprite(minus, plus);
        stepper->_continuous = continuous;
        stepper->autorelease();
        return stepper;
    }
};

class ControlStepperTest : public ExtensionFixture {
protected:
    // Minus over x 100..140, plus over 140..180, y 100..130.
    ControlStepper* makeStepper(bool continuous = true) {
        // Two 40 x 30 halves, anchored at zero at (100, 100), put minus over x 100..140 and plus
        // over 140..180, y 100..130; kMinus, kPlus and kY are the centres of those areas.
        ControlStepper* stepper = SilentStepper::create(solidSprite(40, 30), solidSprite(40, 30), continuous);
        stepper->setAnchorPoint(Vec2::ZERO);
        stepper->setPosition(Vec2(100, 100));
        scene->addChild(stepper);
        return stepper;
    }
    static constexpr float kMinus = 120;
    static constexpr float kPlus = 160;
    static constexpr float kY = 115;
};

TEST_F(ControlStepperTest, TapsStepAndLabelsShowTheLimits) {
    ControlStepper* stepper = makeStepper();
    ASSERT_NE(stepper, nullptr);
    EXPECT_FLOAT_EQ(stepper->getContentSize().width, 80);
    EventRecorder* rec = EventRecorder::create();
    rec->listen(stepper, ET::VALUE_CHANGED);
    // At 0 the minus label has the disabled colour, since the value can go no lower.
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), ControlStepper::kDisabledLabelColor);

    // One tap on plus steps by 1, posts one value-changed event and turns the minus label back to
    // the enabled colour.
    tap(kPlus, kY);
    EXPECT_EQ(stepper->getValue(), 1);
    EXPECT_EQ(rec->events.size(), 1u);
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), ControlStepper::kEnabledLabelColor);
    tap(kMinus, kY);
    EXPECT_EQ(stepper->getValue(), 0);

    stepper->setValue(100);
    rec->events.clear();
    // At 100 plus cannot step, yet the tap still posts one event, and the plus label turns to the
    // disabled colour.
    tap(kPlus, kY);
    EXPECT_EQ(stepper->getValue(), 100);
    EXPECT_EQ(rec->events.size(), 1u);
    EXPECT_EQ(stepper->getPlusLabel()->getColor(), ControlStepper::kDisabledLabelColor);

    // With wrapping, plus at 100 goes to 0 and minus at 0 goes to 100, and neither label shows the
    // disabled colour.
    stepper->setWraps(true);
    tap(kPlus, kY);
    EXPECT_EQ(stepper->getValue(), 0);
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), ControlStepper::kEnabledLabelColor);
    EXPECT_EQ(stepper->getPlusLabel()->getColor(), ControlStepper::kEnabledLabelColor);
    tap(kMinus, kY);
    EXPECT_EQ(stepper->getValue(), 100);
}

TEST_F(ControlStepperTest, HoldingRepeatsAtTheSetTimes) {
    const float dt = 0.05f;
    for (bool continuous : {true, false}) {
        SCOPED_TRACE(continuous ? "continuous" : "silent repeats");
        ControlStepper* stepper = makeStepper(continuous);
        std::vector<float> stepTimes;
        float now = 0;
        double last = stepper->getValue();
        EventRecorder* rec = EventRecorder::create();
        rec->listen(stepper, ET::VALUE_CHANGED);
        down(kPlus, kY);
        // 59 frames of 0.05 s hold plus for 2.95 s; a change is timed at the frame that shows it,
        // hence a tolerance of one frame.
        for (int i = 0; i < 59; ++i) {  // 2.95 s
            frame(dt);
            now += dt;
            if (stepper->getValue() != last) {
                stepTimes.push_back(now);
                last = stepper->getValue();
            }
        }
        // The first step comes at 0.45 s and the next four every 0.45 s up to 2.25; after that a
        // step comes every 0.15 s, nine steps in all while held.
        const std::vector<float> expected = {0.45f, 0.9f, 1.35f, 1.8f, 2.25f, 2.4f, 2.55f, 2.7f, 2.85f};
        ASSERT_EQ(stepTimes.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(stepTimes[i], expected[i], dt + 1e-3) << "step " << i;
        }
        // A continuous stepper posts an event per step; the silent one posts none while held.
        EXPECT_EQ(rec->events.size(), continuous ? 9u : 0u);
        up(kPlus, kY);
        // The lift adds a tenth step, and the silent stepper posts its single event then.
        EXPECT_EQ(stepper->getValue(), 10);
        EXPECT_EQ(rec->events.size(), continuous ? 10u : 1u);
        stepper->removeFromParent();
    }
}

TEST_F(ControlStepperTest, LeavingOrCancellingStopsTheRepeat) {
    ControlStepper* stepper = makeStepper();
    down(kPlus, kY);
    for (int i = 0; i < 10; ++i) frame(0.05f);  // 0.5 s: one step
    EXPECT_EQ(stepper->getValue(), 1);
    // Moving off plus stops the repeat: twenty more frames (1 s) add nothing.
    move(300, 300);
    for (int i = 0; i < 20; ++i) frame(0.05f);
    EXPECT_EQ(stepper->getValue(), 1);
    move(kPlus, kY);  // back on: the 0.45 s delay again
    // Eight frames make 0.4 s, short of the delay; two more reach 0.5 s and give one step.
    for (int i = 0; i < 8; ++i) frame(0.05f);
    EXPECT_EQ(stepper->getValue(), 1);
    for (int i = 0; i < 2; ++i) frame(0.05f);
    EXPECT_EQ(stepper->getValue(), 2);
    // A cancel stops the repeat, clears the touched part and takes the tint off the plus sprite.
    cancel(kPlus, kY);
    for (int i = 0; i < 40; ++i) frame(0.05f);
    EXPECT_EQ(stepper->getValue(), 2);
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::Part::NONE);
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::WHITE);
}

// ---------------------------------------------------------------- potentiometer

class ControlPotentiometerTest : public ExtensionFixture {
protected:
    // A knob of radius 50 centred at (480, 320).
    ControlPotentiometer* makeKnob() {
        // The knob is built from image files, so three solid PNGs are written into the fixture's
        // folder first; the 100 x 100 track gives the radius of 50.
        std::string track = folder.file("track.png"), progress = folder.file("progress.png"),
                    thumb = folder.file("thumb.png");
        writeSolidPng(track, 100, 100, Color4B(40, 40, 40, 255));
        writeSolidPng(progress, 100, 100, Color4B(200, 0, 0, 255));
        writeSolidPng(thumb, 20, 20, Color4B(255, 255, 255, 255));
        ControlPotentiometer* knob =
            ControlPotentiometer::create(track.c_str(), progress.c_str(), thumb.c_str());
        knob->setPosition(Vec2(480, 320));
        scene->addChild(knob);
        return knob;
    }
    // Drags around the centre from one angle to another (degrees clockwise
    // from 12 o'clock) in small steps.
    void turn(float from, float to, float radius = 40) {
        // sin for x and cos for y measure the angle clockwise from 12 o'clock: 90 degrees is (480
        // + radius, 320).
        auto at = [&](float deg) {
            float r = deg * static_cast<float>(M_PI) / 180;
            return Vec2(480 + radius * std::sin(r), 320 + radius * std::cos(r));
        };
        Vec2 p = at(from);
        down(p.x, p.y);
        // Each move covers a twelfth of the turn: turn(350, 370) moves 20 / 12 degrees at a time.
        int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            p = at(from + (to - from) * i / steps);
            move(p.x, p.y);
        }
        up(p.x, p.y);
    }
};

TEST_F(ControlPotentiometerTest, TurningChangesTheValueByTheAngle) {
    ScopedScriptLog scripts;
    ControlPotentiometer* knob = makeKnob();
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(scripts.log->controlMasks, std::vector<int>{256});
    EXPECT_FLOAT_EQ(knob->getProgressTimer()->getPercentage(), 0);
    EXPECT_FLOAT_EQ(knob->getThumbSprite()->getRotation(), 0);

    // The value is the angle turned over 360: 90 degrees gives 0.25, shown as 25 percent of
    // progress and a thumb rotated 90 degrees.
    turn(0, 90);  // a quarter turn clockwise
    EXPECT_NEAR(knob->getValue(), 0.25f, 1e-3);
    EXPECT_NEAR(knob->getProgressTimer()->getPercentage(), 25, 0.1);
    EXPECT_NEAR(knob->getThumbSprite()->getRotation(), 90, 0.5);
    // Turning back 45 degrees takes off 45 / 360 = 0.125.
    turn(90, 45);
    EXPECT_NEAR(knob->getValue(), 0.125f, 1e-3);
    turn(350, 370);  // across 12 o'clock: a small turn, not nearly a whole one
    EXPECT_NEAR(knob->getValue(), 0.125f + 20.0f / 360, 1e-3);
    // 720 degrees would add 2, but the value stops at 1; -900 brings it down to 0.
    turn(0, 720);  // values stop at the limits
    EXPECT_FLOAT_EQ(knob->getValue(), 1);
    turn(0, -900);
    EXPECT_FLOAT_EQ(knob->getValue(), 0);
}

TEST_F(ControlPotentiometerTest, TouchAreaRangeAndCancel) {
    ControlPotentiometer* knob = makeKnob();
    // (45, 45) from the centre is about 63.6 points away, past the radius of 50; (30, 30) is about
    // 42.4 away and selects the knob, greying its thumb.
    down(480 + 45, 320 + 45);  // in the square, outside the circle
    EXPECT_FALSE(knob->isSelected());
    up(480 + 45, 320 + 45);
    down(480 + 30, 320 + 30);
    EXPECT_TRUE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B::GRAY);
    cancel(480 + 30, 320 + 30);
    EXPECT_FALSE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B::WHITE);

    // Changing the range keeps the value (clamped), it does not jump.
    knob->setValue(0.75f);
    // A minimum of 0.5 is below the value, so 0.75 stays; a maximum of 0.6 clamps it down; a
    // minimum of 3 raises the maximum to 4 and the value to 3.
    knob->setMinimumValue(0.5f);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.75f);
    knob->setMaximumValue(0.6f);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
    knob->setMinimumValue(3);
    EXPECT_FLOAT_EQ(knob->getMaximumValue(), 4);
    EXPECT_FLOAT_EQ(knob->getValue(), 3);
}

} // namespace
} // namespace kiln::test
