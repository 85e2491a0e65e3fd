/*
 * Checks how bone timelines turn keyframes into bone and slot values: easing curves, holding the
 * last frame of the last play, skipping unchanged frames, turning skews the short way, hidden
 * frames, colour tweens, a timeline's scale and offset, and extreme durations. Each test parses a
 * small clip through the test factory and clears the setup-pose state. It then plays the clip with
 * zero fade-in and the final flag false, so the playhead runs from the first tick. After advancing
 * the armature by fixed seconds, it reads the bone's global transform, the slot's colour or fields
 * of the TimelineState.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "editor-support/dragonbones/DragonBonesTestKit.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/animation/TimelineState.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/Slot.h"

namespace dragonBones {
namespace {

using Fade = Animation::AnimationFadeOutMode;

// Bone "b" goes from x 0 to x 100 over its first frame (500 ms), then back.
std::unique_ptr<test::TestArmature> build(test::TestFactory& factory, const std::string& clipAttrs,
                                          const std::string& firstFrameAttrs, const std::string& more = "") {
    // The clip attributes go on the animation element and the frame attributes on the first
    // keyframe only; `more` appends further animations to the same armature. At frameRate 10,
    // duration 5 is 500 ms.
    factory.addDragonBonesData(test::parseSkeleton(
        "<dragonBones name=\"e\" version=\"2.3\" frameRate=\"10\"><armature name=\"e\"><bone name=\"b\"/>"
        "<skin><slot name=\"s\" parent=\"b\"><display name=\"red\" type=\"image\"/></slot></skin>"
        "<animation name=\"m\" duration=\"10\" " +
        clipAttrs + "><timeline name=\"b\"><frame duration=\"5\" " + firstFrameAttrs +
        "><transform x=\"0\"/></frame><frame duration=\"5\"><transform x=\"100\"/></frame></timeline></animation>" +
        more + "</armature></dragonBones>"));
    // The slot's "red" image is resolved in the body atlas; the test factory uses that TextureData
    // pointer as the display, and the atlas has no texture.
    factory.addTextureAtlas(new test::DataOnlyAtlas(test::parseAtlas(test::bodyAtlasXml())));
    std::unique_ptr<test::TestArmature> armature(factory.build("e"));
    // Drops the state the factory left for the setup pose, so the played clip is the only state on
    // the armature.
    armature->getAnimation()->clear();
    return armature;
}

// The bone's x a quarter into the first frame.
float quarterWay(const std::string& clipAttrs, const std::string& frameAttrs) {
    test::TestFactory factory;
    auto armature = build(factory, clipAttrs, frameAttrs);
    armature->getAnimation()->gotoAndPlay("m", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    // 125 ms is a quarter of the 500 ms first frame, so a linear tween from x 0 to x 100 gives 25.
    armature->advanceTime(0.125f);
    return armature->getBone("b")->global.x;
}

// Progress is 0.25 in every case. Ease out is 1 - (1 - 0.25)^2 = 0.4375, ease in is 0.25^2 =
// 0.0625, and 0.5 lies halfway between linear and ease out: 0.25 + 0.5 * 0.1875 = 0.34375.
TEST(TimelineStateTest, FramePairsTweenWithTheirEasing) {
    const float pi = 3.1415927f;
    struct Case {
        const char* clip;
        const char* frame;
        float expected;
    } cases[] = {
        {"", "", 25},                                         // no easing given: linear
        {"", "tweenEasing=\"0\"", 25},
        {"", "tweenEasing=\"20\"", 0},                         // no tween: the frame holds
        {"", "tweenEasing=\"2\"", 100 * (1 - std::cos(pi / 4)) / 2},  // full in-out sine
        {"", "tweenEasing=\"1\"", 100 * (1 - 0.75f * 0.75f)},  // ease out
        {"", "tweenEasing=\"-1\"", 100 * 0.0625f},             // ease in
        {"", "tweenEasing=\"0.5\"", 100 * (0.25f + 0.5f * (0.4375f - 0.25f))},
        {"tweenEasing=\"0\"", "tweenEasing=\"20\"", 25},       // the clip's easing wins when not 30
        {"tweenEasing=\"-1\"", "", 6.25f},
        {"autoTween=\"0\"", "", 0},                            // without auto tween, a frame needs its own easing
        {"autoTween=\"0\"", "tweenEasing=\"1\"", 43.75f},
    };
    // Each case builds its own factory and armature, so no easing or playhead state carries from
    // one case to the next.
    for (const Case& c : cases) {
        EXPECT_NEAR(quarterWay(c.clip, c.frame), c.expected, 1e-3) << c.clip << " / " << c.frame;
    }
}

TEST(TimelineStateTest, TheLastPlayDoesNotTweenBackToTheFirstFrame) {
    // Loop 0 plays endlessly; loop 2 makes the second play the last one.
    for (int loops : {0, 2}) {
        test::TestFactory factory;
        auto armature = build(factory, "loop=\"" + std::to_string(loops) + "\"", "");
        armature->getAnimation()->gotoAndPlay("m", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
        for (int i = 0; i < 7; ++i) {
            // Seven ticks of 250 ms make 1750 ms. The clip is 1000 ms, so this lands 750 ms into
            // the second play, 250 ms into its 500 ms second frame.
            armature->advanceTime(0.25f);  // to the second play, 3/4 into it
        }
        float x = armature->getBone("b")->global.x;
        // While looping, the second frame tweens from 100 back to the first frame's 0, and halfway
        // gives 50.
        if (loops == 0) {
            EXPECT_NEAR(x, 50, 1e-3);  // tweening back
        } else {
            EXPECT_NEAR(x, 100, 1e-3) << "the last frame of the last play holds";
        }
    }
}

// Both keyframes put x at 7, so the timeline has no transform tween and the bone's value need not
// change after the first set.
TEST(TimelineStateTest, EqualFramesSetTheBoneOnceAndAPausedStateRecomputesNothing) {
    test::TestFactory factory;
    factory.addDragonBonesData(test::parseSkeleton(R"(<dragonBones name="q" version="2.3" frameRate="10">
      <armature name="q"><bone name="b"/>
        <animation name="still" duration="4"><timeline name="b">
          <frame duration="2"><transform x="7"/></frame><frame duration="2"><transform x="7"/></frame>
        </timeline></animation></armature></dragonBones>)"));
    std::unique_ptr<test::TestArmature> armature(factory.build("q"));
    armature->getAnimation()->clear();
    AnimationState* state =
        armature->getAnimation()->gotoAndPlay("still", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    armature->advanceTime(0.05f);
    Bone* bone = armature->getBone("b");
    TimelineState* timeline = bone->_timelineStateList.at(0);
    EXPECT_FALSE(timeline->_tweenTransform);
    EXPECT_NEAR(bone->global.x, 7, 1e-4);
    // The first tick writes x 7 to the bone and marks it for an update.
    EXPECT_EQ(bone->_needUpdate, 1);
    armature->advanceTime(0.05f);
    EXPECT_EQ(bone->_needUpdate, 0);  // nothing new: the bone was left alone

    state->stop();
    timeline->_transform.x = -1;  // a recomputation would overwrite it
    // A stopped state leaves its timeline's cached transform untouched, which the sentinel -1
    // reveals.
    armature->advanceTime(0.1f);
    EXPECT_EQ(timeline->_transform.x, -1);
}

TEST(TimelineStateTest, SkewsTweenTheShortWayFromTheLastFrameToTheFirst) {
    test::TestFactory factory;
    // 3 rad and −3 rad, in degrees.
    factory.addDragonBonesData(test::parseSkeleton(R"(<dragonBones name="w" version="2.3" frameRate="10">
      <armature name="w"><bone name="b"/>
        <animation name="spin" duration="10" loop="0"><timeline name="b">
          <frame duration="5"><transform skX="-171.887339" skY="-171.887339"/></frame>
          <frame duration="5"><transform skX="171.887339" skY="171.887339"/></frame>
        </timeline></animation></armature></dragonBones>)"));
    // -171.887339 degrees is about -3 rad and 171.887339 degrees about 3 rad.
    std::unique_ptr<test::TestArmature> armature(factory.build("w"));
    armature->getAnimation()->clear();
    armature->getAnimation()->gotoAndPlay("spin", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    // With loop 0, 625 ms is 125 ms into the 500 ms last frame, a quarter of the way from 3 rad
    // back to -3 rad.
    armature->advanceTime(0.625f);
    TimelineState* timeline = armature->getBone("b")->_timelineStateList.at(0);
    // From the last frame back to the first: +0.283 rad, not −6 rad.
    EXPECT_NEAR(timeline->_durationTransform.skewX, 0.2831853f, 1e-4);
    // A quarter of the way: 0.07 rad past 3 rad (not back toward 0).
    float skew = armature->getBone("b")->global.skewX;
    float expected = 3 + 0.25f * 0.2831853f;
    // The skew is compared by cosine and sine, so a result stored a whole turn away still matches.
    EXPECT_NEAR(std::cos(skew), std::cos(expected), 1e-4);
    EXPECT_NEAR(std::sin(skew), std::sin(expected), 1e-4);
}

TEST(TimelineStateTest, HiddenFramesAreNotBlendedNorTweened) {
    test::TestFactory factory;
    // Hides the slot on m's first frame; the extra clip "other" holds the bone at x 40.
    auto armature = build(factory, "", "displayIndex=\"-1\"",
                          "<animation name=\"other\" duration=\"10\"><timeline name=\"b\"><frame duration=\"10\">"
                          "<transform x=\"40\"/></frame></timeline></animation>");
    Animation* animation = armature->getAnimation();
    animation->gotoAndPlay("other", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    // Played on layer 1 with fade-out mode NONE, so "other" on layer 0 keeps running and the bone
    // carries one timeline state per clip.
    animation->gotoAndPlay("m", 0, -1, -1, 1, "", Fade::NONE, true, false);
    armature->advanceTime(0.125f);
    Bone* bone = armature->getBone("b");
    ASSERT_EQ(bone->_timelineStateList.size(), 2u);
    // m's timeline state comes second, after the state of "other", which was played first.
    TimelineState* hidden = bone->_timelineStateList[1];
    EXPECT_FALSE(hidden->_blendEnabled);
    EXPECT_FALSE(hidden->_tweenTransform);
    // 20 is the easing value that means no tween, the same value that makes a frame hold in the
    // easing cases.
    EXPECT_EQ(hidden->_tweenEasing, 20);
    // The higher layer is hidden: the lower one alone places the bone.
    EXPECT_NEAR(bone->global.x, 40, 1e-3);
    EXPECT_FALSE(armature->getSlot("s")->isShowDisplay());
}

TEST(TimelineStateTest, ColoursTweenAndResetWithTheFrames) {
    test::TestFactory factory;
    // aM is a percentage, so 20 reads as an alpha multiplier of 0.2. The second frame has no
    // colour, so it means the identity transform.
    factory.addDragonBonesData(test::parseSkeleton(R"(<dragonBones name="c" version="2.3" frameRate="10">
      <armature name="c"><bone name="b"/>
        <skin><slot name="s" parent="b"><display name="red" type="image"/></slot></skin>
        <animation name="tint" duration="10" loop="1"><timeline name="b">
          <frame duration="5"><colorTransform aM="20" rO="10"/></frame>
          <frame duration="5" tweenEasing="20"/>
        </timeline></animation></armature></dragonBones>)"));
    factory.addTextureAtlas(new test::DataOnlyAtlas(test::parseAtlas(test::bodyAtlasXml())));
    std::unique_ptr<test::TestArmature> armature(factory.build("c"));
    armature->getAnimation()->clear();
    armature->getAnimation()->gotoAndPlay("tint", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    Slot* slot = armature->getSlot("s");
    armature->advanceTime(0.25f);  // halfway from the tint to no colour
    // 250 ms is halfway through the 500 ms first frame: alpha is 0.2 + 0.5 * (1 - 0.2) = 0.6 and
    // the red offset is 10 / 2 = 5.
    EXPECT_NEAR(slot->_colorTransform.alphaMultiplier, 0.6f, 1e-5);
    EXPECT_EQ(slot->_colorTransform.redOffset, 5);
    EXPECT_NEAR(slot->_colorTransform.redMultiplier, 1, 1e-5);
    EXPECT_TRUE(armature->getBone("b")->_isColorChanged);
    // At 750 ms the playhead is on the second frame, whose easing 20 holds it, so the colour is
    // reset to the identity.
    armature->advanceTime(0.5f);  // on the uncoloured frame: reset once
    EXPECT_NEAR(slot->_colorTransform.alphaMultiplier, 1, 1e-5);
    EXPECT_EQ(slot->_colorTransform.redOffset, 0);
    EXPECT_FALSE(armature->getBone("b")->_isColorChanged);
}

TEST(TimelineStateTest, ATimelineScaleAndOffsetShiftItsPlayhead) {
    test::TestFactory factory;
    factory.addDragonBonesData(test::parseSkeleton(R"(<dragonBones name="o" version="2.3" frameRate="10">
      <armature name="o"><bone name="b"/>
        <animation name="m" duration="10" loop="0"><timeline name="b" scale="2" offset="0.5">
          <frame duration="5" tweenEasing="0"><transform x="0"/></frame><frame duration="5"><transform x="100"/></frame>
        </timeline></animation></armature></dragonBones>)"));
    // The timeline's scale and offset apply to this one bone timeline, not to the clip's own
    // playhead.
    std::unique_ptr<test::TestArmature> armature(factory.build("o"));
    armature->getAnimation()->clear();
    armature->getAnimation()->gotoAndPlay("m", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    armature->advanceTime(0.2f);
    // (0.2 / 2 + 0.5) of the timeline: 600 ms, a fifth into the way back.
    EXPECT_NEAR(armature->getBone("b")->global.x, 80, 1e-3);
}

// Durations and colour offsets at the ends of the int range, from a file:
// the playhead arithmetic and the colour tween stay defined (the sanitizer
// build reported signed overflows), and the offsets read within +-255.
TEST(TimelineStateTest, ExtremeDurationsAndColourOffsetsPlay) {
    // The clip and its first frame get the same extreme or negative duration; the second frame
    // stays at 500 ms.
    for (const char* duration : {"-2147483648", "2147483647", "-1"}) {
        test::TestFactory factory;
        factory.addDragonBonesData(test::parseSkeleton(
            std::string(R"(<dragonBones name="x" version="2.3" frameRate="10"><armature name="x"><bone name="b"/>
              <skin><slot name="s" parent="b"><display name="red" type="image"/></slot></skin>
              <animation name="m" duration=")") +
            duration + R"(" loop="0"><timeline name="b">
                <frame duration=")" + duration + R"("><colorTransform rO="-2147483648" gO="2147483647"/></frame>
                <frame duration="5"><colorTransform rO="2147483647" gO="-2147483648"/></frame>
              </timeline></animation></armature></dragonBones>)"));
        factory.addTextureAtlas(new test::DataOnlyAtlas(test::parseAtlas(test::bodyAtlasXml())));
        std::unique_ptr<test::TestArmature> armature(factory.build("x"));
        ASSERT_TRUE(armature) << duration;
        // The fourth argument is the play count, here 2.
        armature->getAnimation()->gotoAndPlay("m", 0, -1, 2);
        // The steps include zero, a huge forward jump, an equal backward jump and one past the int
        // range in milliseconds. The offset range is checked after every step.
        for (float step : {0.f, 0.25f, 1e6f, -1e6f, 3e9f}) {
            armature->advanceTime(step);
            const ColorTransform& color = armature->getSlot("s")->_colorTransform;
            EXPECT_GE(color.redOffset, -255) << duration;
            EXPECT_LE(color.redOffset, 255) << duration;
        }
    }
    // The playhead itself, for totals and positions at the extremes.
    const int kMin = std::numeric_limits<int>::min();
    const int kMax = std::numeric_limits<int>::max();
    for (int total : {kMin, -1, 1, kMax}) {
        for (int position : {kMin, -1, 0, 1, kMax}) {
            for (int plays : {0, 1, -1, 3, kMax}) {
                // Every combination of total, position and play count is run, including both int
                // extremes.
                const PlayheadPosition at = locatePlayhead(position, total, plays);
                // Only endless clips of positive length are checked for a time within [0, total);
                // the other combinations only have to run.
                if (total > 0 && plays == 0) {  // endless: within the clip
                    EXPECT_GE(at.time, 0) << total << " " << position;
                    EXPECT_LT(at.time, total) << total << " " << position;
                }
            }
        }
    }
}

} // namespace
} // namespace dragonBones
