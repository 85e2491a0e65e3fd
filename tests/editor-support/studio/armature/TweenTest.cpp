/*
 * Drives key-frame tweening through small armatures built from specs. `TweenTest::build` loads one
 * bone "body" with two displays and two movements, "m" from the frames given and a one-key
 * "still". `run` calls `update` at one frame per call and collects key-frame events through the
 * animation's callback. Each check then reads the bone's tween data. `MovementChangeTest` loads a
 * two-bone looping rig to check that switching movements blends from the pose the bones stand in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Tween.h"
#include "editor-support/studio/support/ArmatureScene.h"

namespace kiln {
namespace {

using namespace kilnstudio;

// One update at this step advances a movement by one frame, so update counts in the samples read
// as frame numbers.
constexpr float kFrame = 1.0f / 60;

test::FrameSpec at(int frame, float x) {
    test::FrameSpec f;
    f.frameIndex = frame;
    f.x = x;
    return f;
}

class TweenTest : public test::ArmatureSceneTest {
protected:
    // The bone "body" (showing body.png or body_alt.png) in one movement
    // "m" of `duration` frames, one pass lasting `tweenDuration`.
    void build(std::vector<test::FrameSpec> frames, int duration = 11, int tweenDuration = 10,
               bool loop = false, float delay = 0) {
        loadSheet("rig", test::rigFrames());
        test::ArmatureSpec spec;
        spec.name = "t";
        spec.version = 0.3;
        test::BoneSpec bodySpec{"body"};
        bodySpec.displays = {test::DisplaySpec{0, "body.png"}, test::DisplaySpec{0, "body_alt.png"}};
        spec.bones = {bodySpec};
        test::MovementSpec m;
        m.name = "m";
        m.duration = duration;
        m.tweenDuration = tweenDuration;
        m.loop = loop;
        m.tracks = {test::TrackSpec{"body", delay, std::move(frames)}};
        test::MovementSpec still;
        still.name = "still";
        still.tracks = {test::TrackSpec{"body", 0, {at(0, 40)}}};
        spec.movements = {m, still};
        load(spec);
        armature = Armature::create("t");
        ASSERT_NE(armature, nullptr);
        body = armature->getBone("body");
        animation = armature->getAnimation();
        // Each event is recorded as "name origin/current", so a test can check which key frame
        // fired and where playback stood then.
        animation->setFrameEventCallFunc([this](Bone*, const std::string& name, int origin, int current) {
            events.push_back(name + " " + std::to_string(origin) + "/" + std::to_string(current));
        });
    }
    void run(int updates, float dt = kFrame) {
        for (int i = 0; i < updates; ++i) {
            armature->update(dt);
        }
    }
    // The tween data holds the value interpolated so far, not a key frame's value.
    float x() { return body->getTweenData()->x; }

    Armature* armature = nullptr;
    Bone* body = nullptr;
    ArmatureAnimation* animation = nullptr;
    std::vector<std::string> events;
};

TEST_F(TweenTest, LinearAndSteppedInterpolation) {
    struct Case {
        const char* name;
        int firstEasing;
        std::vector<std::pair<int, float>> samples;  // updates run so far, x
    };
    // With the key frames at x 0 and 100 over 10 frames, linear gives 50 after 5 updates and
    // quadratic-in gives 100 * 0.5^2 = 25. The case named no tweening holds 0 until frame 10 is
    // reached.
    const Case cases[] = {
        {"linear", 0, {{0, 0}, {5, 50}, {9, 90}, {10, 100}}},
        {"no tweening", 10000, {{0, 0}, {5, 0}, {9, 0}, {10, 100}}},
        {"quadratic in", 4, {{0, 0}, {5, 25}, {10, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the registry so each case's `build` loads "t" afresh with its own easing.
        test::resetArmatureRegistry();
        test::FrameSpec first = at(0, 0);
        first.easing = c.firstEasing;
        build({first, at(10, 100)});
        animation->play("m", 0);
        int done = 0;
        for (const auto& sample : c.samples) {
            // Runs only the updates still needed to reach the sample, since updates add up across
            // samples.
            run(sample.first - done);
            done = sample.first;
            EXPECT_NEAR(x(), sample.second, 1e-3) << "after " << done;
        }
    }
}

// Both key frames are at 100, so any change comes from the 10-frame blend-in from x 0. Eased by a
// sine, after 5 frames it reaches 100 * sin(pi/4), about 70.7.
TEST_F(TweenTest, BlendInEasesOutFromThePreviousPose) {
    build({at(0, 100), at(10, 100)});
    body->getTweenData()->x = 0;
    animation->play("m", 10);
    EXPECT_NEAR(x(), 0, 1e-4);
    run(5);
    EXPECT_NEAR(x(), 100 * std::sin(0.5 * M_PI / 2), 1e-3);
    run(5);
    EXPECT_NEAR(x(), 100, 1e-3);
}

// The movement loops over 11 frames with the event on frame 5.
TEST_F(TweenTest, KeyFrameEventsAreRaisedOncePerPass) {
    test::FrameSpec hit = at(5, 50);
    hit.event = "hit";
    build({at(0, 0), hit, at(10, 100)}, 11, 10, true);
    animation->play("m", 0);
    run(3);
    EXPECT_TRUE(events.empty());
    // One update from frame 3 to frame 8 passes frame 5.
    run(1, 5 * kFrame);
    EXPECT_EQ(events, std::vector<std::string>{"hit 5/8"});
    run(4);
    // Four more updates stay in the same pass, so the event is not raised again.
    EXPECT_EQ(events.size(), 1u);
    // The loop wraps and passes it again.
    run(8);
    EXPECT_EQ(events.size(), 2u);
}

// The hidden last key frame stops interpolation toward 100, so x holds 0 halfway, and the display
// goes when frame 10 is reached.
TEST_F(TweenTest, HiddenKeyFramesHoldThePreviousValues) {
    test::FrameSpec gone = at(10, 100);
    gone.displayIndex = -1;
    test::FrameSpec alt = at(0, 0);
    alt.displayIndex = 1;
    build({alt, gone});
    animation->play("m", 0);
    EXPECT_EQ(body->getDisplayManager()->getCurrentDisplayIndex(), 1);
    run(5);
    EXPECT_NEAR(x(), 0, 1e-4);
    ASSERT_NE(body->getDisplayRenderNode(), nullptr);
    run(5);
    EXPECT_EQ(body->getDisplayRenderNode(), nullptr);
}

// A delay of 0.25 starts the track three quarters along, at x 75. Each update then adds 10, and
// after 10 updates the loop brings it back to 75.
TEST_F(TweenTest, ADelayedTrackKeepsItsOffsetInEveryLoop) {
    build({at(0, 0), at(10, 100)}, 11, 10, true, 0.25f);
    animation->play("m", 0);
    EXPECT_NEAR(x(), 75, 1e-3);
    run(1);
    EXPECT_NEAR(x(), 85, 1e-3);
    run(9);  // ten frames on: the same place in the next loop
    EXPECT_NEAR(x(), 75, 1e-3);
    run(10);
    EXPECT_NEAR(x(), 75, 1e-3);
}

TEST_F(TweenTest, AMovementOfNoDurationNeverAdvances) {
    build({at(0, 0), at(10, 100)});
    body->getTweenData()->x = 7;
    // With a blend-in it keeps the previous pose; without, it takes the key frame's.
    animation->play("still", 5);
    run(10);
    EXPECT_NEAR(x(), 7, 1e-4);
    EXPECT_FALSE(animation->isComplete());
    animation->play("still", 0);
    EXPECT_NEAR(x(), 40, 1e-4);
}

TEST_F(TweenTest, ShortCustomCurvesAreReadWithinTheirParameters) {
    test::FrameSpec custom = at(0, 0);
    custom.easing = -1;
    // Only two control values are given, fewer than the curve reads.
    custom.easingParams = {0, 0.5f};
    build({custom, at(10, 100)});
    animation->play("m", 0);
    run(5);
    // Missing control values count as 0: at t = 0.5 only (1 - t)^3 x 0.5 is left.
    EXPECT_NEAR(x(), 100 * 0.125f * 0.5f, 1e-3);
}

// With a single one-frame key the track has no span, so a jump to frame 0 must give a percent of 0
// and not divide by that empty span.
TEST_F(TweenTest, AJumpOnAOneFrameTrackStandsAtItsStart) {
    build({at(0, 0)}, 1, 1);
    animation->play("m", 0);
    Tween* tween = body->getTween();
    tween->gotoAndPlay(0);
    EXPECT_FLOAT_EQ(tween->getCurrentPercent(), 0);
    tween->gotoAndPause(0);
    EXPECT_TRUE(tween->isPause());
}

// A rig as the editor exports it (combined data: key frames relative to the
// bones' rest transforms) with the body resting at y 20 and the arm at
// (15, 20): "wave" moves both, "wave2" fades in over 10 frames, and "idle"
// holds one key frame per bone.
class MovementChangeTest : public test::ArmatureSceneTest {
protected:
    // A key frame offset from the bone's rest transform, since this rig uses combined data.
    static test::FrameSpec key(int frame, float x, float y) {
        test::FrameSpec f;
        f.frameIndex = frame;
        f.x = x;
        f.y = y;
        return f;
    }
    // Every movement loops, with the tween lasting the whole duration, and has one track for each
    // of the two bones.
    static test::MovementSpec movement(const std::string& name, int duration, int fadeIn,
                                       std::vector<test::FrameSpec> body, std::vector<test::FrameSpec> arm) {
        test::MovementSpec m;
        m.name = name;
        m.duration = duration;
        m.tweenDuration = duration;
        m.fadeIn = fadeIn;
        m.loop = true;
        m.tracks = {test::TrackSpec{"body", 0, std::move(body)}, test::TrackSpec{"arm", 0, std::move(arm)}};
        return m;
    }
    void SetUp() override {
        test::ArmatureSceneTest::SetUp();
        loadSheet("rig", test::rigFrames());
        test::ArmatureSpec spec;
        spec.name = "waver";
        spec.version = 0.3;
        test::BoneSpec bodySpec{"body"};
        bodySpec.y = 20;
        bodySpec.displays = {test::DisplaySpec{0, "body.png"}};
        // "arm" is a child of "body", so its pose is relative to the body.
        test::BoneSpec armSpec{"arm", "body"};
        armSpec.x = 15;
        armSpec.y = 20;
        armSpec.displays = {test::DisplaySpec{0, "arm.png"}};
        spec.bones = {bodySpec, armSpec};
        spec.movements = {
            movement("wave", 60, 0, {key(0, 0, 0), key(59, 0, 5.9f)}, {key(0, 0, 0), key(59, 5.9f, 2.6f)}),
            movement("wave2", 60, 10, {key(0, 0, 1), key(59, 0, 1)}, {key(0, 10, 5), key(59, 10, 5)}),
            movement("idle", 30, 0, {key(0, 0, 0)}, {key(0, 0, 0)}),
        };
        load(spec);
        armature = Armature::create("waver");
        ASSERT_NE(armature, nullptr);
        animation = armature->getAnimation();
    }
    void run(int updates) {
        for (int i = 0; i < updates; ++i) {
            armature->update(kFrame);
        }
    }
    // Reads the tween data's offset, not the bone's world position.
    Vec2 pose(const char* bone) {
        FrameData* tween = armature->getBone(bone)->getTweenData();
        return Vec2(tween->x, tween->y);
    }
    // Where a blend from `from` to `to` stands after `frames` of `length`.
    static Vec2 blended(const Vec2& from, const Vec2& to, int frames, int length) {
        const float eased = static_cast<float>(std::sin(double(frames) / length * M_PI / 2));
        return from + (to - from) * eased;
    }
    static void expectNear(const Vec2& actual, const Vec2& expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-3) << "x";
        EXPECT_NEAR(actual.y, expected.y, 1e-3) << "y";
    }

    Armature* armature = nullptr;
    ArmatureAnimation* animation = nullptr;
};

// The blend starts where the bones stand: no jump to the parent's origin
// and no slide back.
TEST_F(MovementChangeTest, AFadeInBlendsFromTheCurrentPose) {
    // Thirty frames into "wave", the arm's x is about 30/59 * 5.9, about 3, so the later checks
    // start from a pose well away from the origin.
    animation->play("wave");
    run(30);
    const Vec2 arm = pose("arm");
    const Vec2 body = pose("body");
    EXPECT_GT(arm.x, 2.f);
    // No blend argument is passed, so the movement's own fade-in of 10 frames applies, and the
    // pose must not change at the switch.
    animation->play("wave2");  // the file's fade-in of 10 frames
    expectNear(pose("arm"), arm);
    expectNear(pose("body"), body);
    run(5);
    expectNear(pose("arm"), blended(arm, Vec2(10, 5), 5, 10));
    expectNear(pose("body"), blended(body, Vec2(0, 1), 5, 10));
    run(5);
    expectNear(pose("arm"), Vec2(10, 5));
    expectNear(pose("body"), Vec2(0, 1));
}

// Tracks of one key frame blend from the pose shown now, not from what the
// previous movement last interpolated.
TEST_F(MovementChangeTest, AOneKeyFrameTrackBlendsFromTheCurrentPose) {
    animation->play("wave");
    // After 27 frames the body's y is about 2.7, away from the idle pose, so a jump would show.
    run(27);
    const Vec2 body = pose("body");
    const Vec2 arm = pose("arm");
    EXPECT_GT(body.y, 2.f);
    animation->play("idle", 10);
    expectNear(pose("body"), body);
    expectNear(pose("arm"), arm);
    run(5);
    expectNear(pose("body"), blended(body, Vec2::ZERO, 5, 10));
    expectNear(pose("arm"), blended(arm, Vec2::ZERO, 5, 10));
    run(10);
    expectNear(pose("body"), Vec2::ZERO);
    expectNear(pose("arm"), Vec2::ZERO);
    // Without a blend-in it takes the key frame at once.
    animation->play("wave");
    run(27);
    // A blend of 0 puts the one-key track on its key frame at once.
    animation->play("idle", 0);
    expectNear(pose("body"), Vec2::ZERO);
}

} // namespace
} // namespace kiln
