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
        animation->setFrameEventCallFunc([this](Bone*, const std::string& name, int origin, int current) {
            events.push_back(name + " " + std::to_string(origin) + "/" + std::to_string(current));
        });
    }
    void run(int updates, float dt = kFrame) {
        for (int i = 0; i < updates; ++i) {
            armature->update(dt);
        }
    }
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
    const Case cases[] = {
        {"linear", 0, {{0, 0}, {5, 50}, {9, 90}, {10, 100}}},
        {"no tweening", 10000, {{0, 0}, {5, 0}, {9, 0}, {10, 100}}},
        {"quadratic in", 4, {{0, 0}, {5, 25}, {10, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::resetArmatureRegistry();
        test::FrameSpec first = at(0, 0);
        first.easing = c.firstEasing;
        build({first, at(10, 100)});
        animation->play("m", 0);
        int done = 0;
        for (const auto& sample : c.samples) {
            run(sample.first - done);
            done = sample.first;
            EXPECT_NEAR(x(), sample.second, 1e-3) << "after " << done;
        }
    }
}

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
    EXPECT_EQ(events.size(), 1u);
    // The loop wraps and passes it again.
    run(8);
    EXPECT_EQ(events.size(), 2u);
}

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
    custom.easingParams = {0, 0.5f};
    build({custom, at(10, 100)});
    animation->play("m", 0);
    run(5);
    // Missing control values count as 0: at t = 0.5 only (1 - t)^3 x 0.5 is left.
    EXPECT_NEAR(x(), 100 * 0.125f * 0.5f, 1e-3);
}

TEST_F(TweenTest, AJumpOnAOneFrameTrackStandsAtItsStart) {
    build({at(0, 0)}, 1, 1);
    animation->play("m", 0);
    Tween* tween = body->getTween();
    tween->gotoAndPlay(0);
    EXPECT_FLOAT_EQ(tween->getCurrentPercent(), 0);
    tween->gotoAndPause(0);
    EXPECT_TRUE(tween->isPause());
}

} // namespace
} // namespace kiln
