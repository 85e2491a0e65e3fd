/*
 * Tests a switch control built from four generated solid sprites (a mask, an on image, an off
 * image and a thumb) placed in the fixture's scene. Each test drives it with simulated touches and
 * frames. It then reads the switch's on state, the strip's slider x position, the masks the script
 * log recorded, reference counts or rendered pixels. settle runs enough frames for a slide to end,
 * and strip reads the slider position, which the tests expect to be 0 when on and the off position
 * when off.
 */
#include <gtest/gtest.h>

#include "ExtensionTestSupport.h"
#include "extensions/ControlSwitch.h"
#include "extensions/ControlSwitchSprite.h"
#include "scene/LayerColor.h"
#include "scene/Sprite.h"

namespace kiln::test {
namespace {

using extension::Control;
using extension::ControlSwitch;
using ET = Control::EventType;

// A 60 x 30 switch centred at (480, 320): x 450..510. The strip is on (red),
// thumb (green, 30 wide) and off (blue), 60 each; the off position is -45.
class ControlSwitchTest : public ExtensionFixture {
protected:
    ControlSwitch* makeSwitch() {
        // The white sprite goes first as the mask, then the red on image, the blue off image and
        // the 30 wide green thumb; these sizes are what give the off position of -45 checked
        // below.
        ControlSwitch* control = ControlSwitch::create(solidSprite(60, 30, Color4B(255, 255, 255, 255)),
                                                       solidSprite(60, 30, Color4B(255, 0, 0, 255)),
                                                       solidSprite(60, 30, Color4B(0, 0, 255, 255)),
                                                       solidSprite(30, 30, Color4B(0, 255, 0, 255)));
        control->setPosition(Vec2(480, 320));
        scene->addChild(control);
        return control;
    }
    void settle() {
        // Twenty frames at the fixture's default step are used as enough for the thumb's slide to
        // reach its end.
        for (int i = 0; i < 20; ++i) {
            frame();
        }
    }
    float strip(ControlSwitch* s) { return s->getSwitchSprite()->getSliderXPosition(); }
};

TEST_F(ControlSwitchTest, TapsToggleAndDragsSettleOnTheSideOfTheLift) {
    ScopedScriptLog scripts;
    ControlSwitch* control = makeSwitch();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isOn());
    EXPECT_TRUE(scripts.log->controlMasks.empty());  // initialisation sends nothing
    EXPECT_FLOAT_EQ(control->getSwitchSprite()->getOffPosition(), -45);
    EXPECT_FLOAT_EQ(strip(control), 0);

    // A tap with no move toggles: the state flips at once while the strip only starts animating
    // toward -45.
    tap(480, 320);
    EXPECT_FALSE(control->isOn());
    frame();
    // A 0.1 s frame lands partway through the slide, so the strip sits strictly between its two
    // ends.
    frame(0.1f);
    EXPECT_GT(strip(control), -45);  // still sliding
    EXPECT_LT(strip(control), 0);
    settle();
    EXPECT_FLOAT_EQ(strip(control), -45);

    down(480, 320);
    cancel(480, 320);  // a cancelled tap toggles too
    settle();
    EXPECT_TRUE(control->isOn());

    struct Case {
        bool startOn;
        float liftX;
        bool endsOn;
    };
    // Each case sets a known state, drags past the move threshold via 470, then lifts left of
    // centre (460) or right of it (500); the end state follows the side of the lift, whatever the
    // start.
    const Case cases[] = {{true, 460, false}, {true, 500, true}, {false, 500, true}, {false, 460, false}};
    for (const Case& c : cases) {
        control->setOn(c.startOn);
        down(480, 320);
        move(470, 320);
        // After a 10 point move the control counts as moved, so the later lift is not taken as a
        // tap.
        EXPECT_TRUE(control->hasMoved());
        move(c.liftX, 320);
        up(c.liftX, 320);
        settle();
        EXPECT_EQ(control->isOn(), c.endsOn) << "lift at " << c.liftX;
        EXPECT_FLOAT_EQ(strip(control), c.endsOn ? 0 : -45);
    }
    // After all these drags the thumb's colour is back to white.
    EXPECT_EQ(control->getSwitchSprite()->getThumbSprite()->getColor(), Color3B::WHITE);

    scripts.log->controlMasks.clear();
    control->setOn(true);
    control->setOn(true);
    // setOn reports to the script engine on every call, even when the state does not change, so
    // two calls give two entries.
    EXPECT_EQ(scripts.log->controlMasks, (std::vector<int>{256, 256}));
}

TEST_F(ControlSwitchTest, DragMovesTheStripWithinItsLimits) {
    ControlSwitch* control = makeSwitch();
    down(490, 320);
    move(470, 320);
    // Pressed at 490 and moved to 470, the strip shifts by the finger's -20.
    EXPECT_NEAR(strip(control), -20, 1e-3);
    move(400, 320);
    // Far moves either way are clamped to the ends, -45 and 0.
    EXPECT_FLOAT_EQ(strip(control), -45);
    move(600, 320);
    EXPECT_FLOAT_EQ(strip(control), 0);
    up(600, 320);
}

// Scripts can init a made switch again: the first strip goes, not leaks.
TEST_F(ControlSwitchTest, ASecondInitReplacesTheStrip) {
    ControlSwitch* control = makeSwitch();
    extension::ControlSwitchSprite* first = control->getSwitchSprite();
    // Retained so the first strip can still be read after the second init lets it go; released at
    // the end.
    first->retain();
    ASSERT_TRUE(control->initWithMaskSprite(solidSprite(40, 20, Color4B(255, 255, 255, 255)),
                                            solidSprite(40, 20, Color4B(255, 0, 0, 255)),
                                            solidSprite(40, 20, Color4B(0, 0, 255, 255)),
                                            solidSprite(20, 20, Color4B(0, 255, 0, 255))));
    frame();  // the pool lets go of what the two inits made
    EXPECT_NE(control->getSwitchSprite(), first);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1u);  // only this test's hold
    EXPECT_EQ(control->getSwitchSprite()->getParent(), control);
    first->release();
}

TEST_F(ControlSwitchTest, DisabledSwitchIsDimAndKeepsItsState) {
    ControlSwitch* control = makeSwitch();
    // Disabling dims the strip to opacity 128, yet the switch still reports NORMAL, unlike the
    // base control test.
    control->setEnabled(false);
    EXPECT_EQ(control->getSwitchSprite()->getOpacity(), 128);
    EXPECT_EQ(control->getState(), Control::State::NORMAL);
    // A tap on a disabled switch does not toggle it.
    tap(480, 320);
    settle();
    EXPECT_TRUE(control->isOn());
}

TEST_F(ControlSwitchTest, TheMaskClipsTheStrip) {
    // A black layer under the switch makes anything outside the mask read as black.
    scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255)), -1);
    ControlSwitch* control = makeSwitch();
    frame();
    // On: the on image fills the mask left of the thumb; the off image lies
    // beyond the mask and is cut away.
    EXPECT_TRUE(pixelIs(455, 320, rgb(255, 0, 0)));
    // The on strip's thumb sits at the right, just inside the mask's edge at 510.
    EXPECT_TRUE(pixelIs(508, 320, rgb(0, 255, 0)));
    EXPECT_TRUE(pixelIs(540, 320, rgb(0, 0, 0)));
    EXPECT_TRUE(pixelIs(420, 320, rgb(0, 0, 0)));
    control->setOn(false);
    frame();
    // Off, the thumb moves to the left end and the blue off image shows on the right.
    EXPECT_TRUE(pixelIs(455, 320, rgb(0, 255, 0)));
    EXPECT_TRUE(pixelIs(505, 320, rgb(0, 0, 255)));
    EXPECT_TRUE(pixelIs(420, 320, rgb(0, 0, 0)));
    EXPECT_TRUE(pixelIs(540, 320, rgb(0, 0, 0)));
}

} // namespace
} // namespace kiln::test
