#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor-support/dragonbones/DragonBonesTestKit.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/animation/TimelineState.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "support/LogCapture.h"

namespace dragonBones {
namespace {

using Fade = Animation::AnimationFadeOutMode;
using Events = std::vector<std::string>;

// Clips on one armature at 10 frames per second (a frame is 100 ms).
const char* kClips = R"(<dragonBones name="clips" version="2.3" frameRate="10">
  <armature name="clips">
    <bone name="root"/>
    <bone name="arm" parent="root"/>
    <bone name="hand" parent="arm"/>
    <animation name="pair" duration="10" loop="0" fadeInTime="-1">
      <frame duration="5" event="first"/><frame duration="5" event="second"/>
      <timeline name="root"><frame duration="10"/></timeline>
      <timeline name="arm"><frame duration="5" event="armFirst"/><frame duration="5"/></timeline>
      <timeline name="hand"><frame duration="10"/></timeline>
    </animation>
    <animation name="thrice" duration="10" loop="3">
      <timeline name="root"><frame duration="10"/></timeline>
    </animation>
    <animation name="short" duration="1" loop="1" fadeInTime="0.2">
      <timeline name="root"><frame duration="1"/></timeline>
    </animation>
    <animation name="empty" duration="0">
      <timeline name="root"><frame duration="0"/></timeline>
    </animation>
  </armature>
</dragonBones>)";

struct AnimationStateTest : ::testing::Test {
    void SetUp() override {
        factory.addDragonBonesData(test::parseSkeleton(kClips));
        armature.reset(factory.build("clips"));
        ASSERT_TRUE(armature);
        animation = armature->getAnimation();
        // Forget the state the factory used for the setup pose.
        animation->clear();
    }

    // Advances one tick and answers the events it dispatched.
    Events tick(float dt) {
        armature->recorder()->events.clear();
        armature->advanceTime(dt);
        return armature->recorder()->events;
    }

    test::TestFactory factory;
    std::unique_ptr<test::TestArmature> armature;
    Animation* animation = nullptr;
};

TEST_F(AnimationStateTest, DefaultsOfPlaying) {
    AnimationState* state = animation->gotoAndPlay("pair");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(animation->getLastAnimationState(), state);
    EXPECT_FLOAT_EQ(state->_fadeTotalTime, 0.3f);  // a negative fade time in the clip: 0.3 s
    EXPECT_EQ(state->getPlayTimes(), 0);           // the clip's loop
    EXPECT_EQ(state->getLayer(), 0);
    EXPECT_EQ(state->getGroup(), "");
    EXPECT_TRUE(state->_pausePlayheadInFade);
    EXPECT_EQ(state->_timelineStateList.size(), 3u);
    EXPECT_FLOAT_EQ(state->getTotalTime(), 1);
    EXPECT_TRUE(animation->getIsPlaying());

    // The clip's own fade time when it has one; a duration rescales time.
    AnimationState* timed = animation->gotoAndPlay("short", -1, 0.5f);
    EXPECT_FLOAT_EQ(timed->_fadeOutTime, 0.2f);
    EXPECT_FLOAT_EQ(timed->getTimeScale(), 0.2f);  // 100 ms of clip over 0.5 s
    // The earlier state of the same layer and group fades out, paused.
    EXPECT_TRUE(state->_isFadeOut);
    EXPECT_TRUE(state->_pausePlayheadInFade);
    EXPECT_FALSE(state->_displayControl);

    // A clip without a fade time (0): the shortest fade.
    EXPECT_FLOAT_EQ(animation->gotoAndPlay("thrice", -1, -1, -1, 1)->_fadeTotalTime, 0.01f);

    kiln::test::LogCapture log;
    EXPECT_EQ(animation->gotoAndPlay("missing"), nullptr);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back(), "======================error animationName: missing\n");
    EXPECT_EQ(animation->getLastAnimationState()->getName(), "thrice");
}

TEST_F(AnimationStateTest, AFadeInWeighsInAndHoldsThePlayheadUntilItCompletes) {
    AnimationState* state = animation->gotoAndPlay("pair", 0.5f);
    struct Tick {
        float weight;
        float time;
        Events events;
    } ticks[] = {
        {0.25f, 0, {"fadeIn:pair", "boneFrameEvent:pair:armFirst", "animationFrameEvent:pair:first"}},
        {0.5f, 0, {}},
        {0.75f, 0, {}},
        {1, 0, {}},
        // The fade is found complete a tick after its weight reached 1; the
        // playhead starts then, and the first frame is not reported again.
        {1, 0.125f, {"fadeInComplete:pair", "start:pair"}},
        {1, 0.25f, {}},
    };
    for (const Tick& t : ticks) {
        Events events = tick(0.125f);
        EXPECT_FLOAT_EQ(state->getCurrentWeight(), t.weight);
        EXPECT_NEAR(state->getCurrentTime(), t.time, 1e-6);
        EXPECT_EQ(events, t.events);
    }
    // Frames passed within one tick are each reported, in order.
    EXPECT_EQ(tick(0.375f), (Events{"animationFrameEvent:pair:second"}));
    EXPECT_EQ(tick(0.5f), (Events{"boneFrameEvent:pair:armFirst", "animationFrameEvent:pair:first", "loopComplete:pair"}));
}

TEST_F(AnimationStateTest, PlaysAreCountedAndTheLastOneCompletes) {
    AnimationState* state = animation->gotoAndPlay("thrice", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    EXPECT_EQ(tick(0.5f), (Events{"fadeIn:thrice", "fadeInComplete:thrice", "start:thrice"}));
    EXPECT_EQ(tick(0.5f), (Events{}));
    EXPECT_EQ(state->getCurrentPlayTimes(), 1);
    EXPECT_EQ(tick(0.5f), (Events{"loopComplete:thrice"}));
    // One tick over two loops raises one loop completion.
    EXPECT_EQ(tick(1.2f), (Events{"loopComplete:thrice"}));
    EXPECT_EQ(state->getCurrentPlayTimes(), 3);
    EXPECT_FALSE(state->getIsComplete());
    EXPECT_EQ(tick(0.5f), (Events{"complete:thrice"}));
    EXPECT_TRUE(state->getIsComplete());
    EXPECT_FALSE(state->getIsPlaying());
    EXPECT_TRUE(animation->getIsComplete());
    EXPECT_FLOAT_EQ(state->getCurrentTime(), 1);
    EXPECT_EQ(tick(0.5f), (Events{}));  // it stays complete and says so once
}

TEST_F(AnimationStateTest, ANegativePlayCountFadesOutAfterItsPlays) {
    AnimationState* state = animation->gotoAndPlay("thrice", 0.4f, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    state->setPlayTimes(-3);
    EXPECT_EQ(state->getPlayTimes(), 3);
    EXPECT_TRUE(state->_autoFadeOut);
    tick(0.4f);  // the fade-in uses its time
    tick(0.4f);  // and completes
    Events all;
    for (int i = 0; i < 8; ++i) {
        for (const std::string& e : tick(0.4f)) {
            all.push_back(e);
        }
    }
    EXPECT_EQ(all, (Events{"loopComplete:thrice", "loopComplete:thrice", "complete:thrice", "fadeOut:thrice",
                           "fadeOutComplete:thrice"}));
    // Removed on the tick its fade-out completed; the clip name is free.
    EXPECT_EQ(animation->getState("thrice"), nullptr);
    EXPECT_EQ(animation->getLastAnimationState(), nullptr);
}

TEST_F(AnimationStateTest, FadingOutAgainOnlyShortensTheFade) {
    AnimationState* state = animation->gotoAndPlay("pair", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    tick(0.1f);
    state->fadeOut(1.0f, false);
    EXPECT_EQ(tick(0.25f), (Events{"fadeOut:pair"}));
    EXPECT_FLOAT_EQ(state->getCurrentWeight(), 0.75f);
    // Longer than what is left: only the pause flag changes.
    state->fadeOut(5.0f, true);
    EXPECT_TRUE(state->_pausePlayheadInFade);
    EXPECT_FLOAT_EQ(state->_fadeTotalTime, 1.0f);
    // Shorter: a new fade-out from the current weight (the playhead held).
    state->fadeOut(0.5f, true);
    EXPECT_EQ(tick(0.25f), (Events{"fadeOut:pair"}));
    EXPECT_FLOAT_EQ(state->getCurrentWeight(), 0.375f);
    tick(0.25f);
    EXPECT_FLOAT_EQ(state->getCurrentWeight(), 0);
    EXPECT_EQ(tick(0.1f), (Events{"fadeOutComplete:pair"}));
    EXPECT_TRUE(animation->_animationStateList.empty());
}

TEST_F(AnimationStateTest, ANegativeTimeScalePlaysBackwards) {
    AnimationState* state = animation->gotoAndPlay("thrice", 0.5f, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    state->setTimeScale(-1);
    Events first = tick(0.5f);
    EXPECT_EQ(first.front(), "fadeIn:thrice");
    EXPECT_EQ(first[1], "fadeInComplete:thrice");  // negative fade times are used up at once
    EXPECT_FLOAT_EQ(state->_time, -0.5f);
    EXPECT_FLOAT_EQ(state->getCurrentTime(), 0.5f);
    tick(2.0f);
    EXPECT_FALSE(state->getIsComplete());
    tick(1.0f);
    EXPECT_TRUE(state->getIsComplete());  // at −(duration × plays)
}

TEST_F(AnimationStateTest, GoingToAndStoppingReusesTheRunningState) {
    AnimationState* running = animation->gotoAndPlay("pair", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    tick(0.1f);
    AnimationState* stopped = animation->gotoAndStop("pair", 0.5f);
    EXPECT_EQ(stopped, running);
    EXPECT_FALSE(stopped->getIsPlaying());
    EXPECT_FLOAT_EQ(stopped->getCurrentTime(), 0.5f);
    tick(0.1f);
    EXPECT_FLOAT_EQ(stopped->getCurrentTime(), 0.5f);
    // Normalised time wins; a clip not running starts with a tiny fade that
    // fades every other state out.
    AnimationState* other = animation->gotoAndStop("thrice", 0, 0.25f);
    EXPECT_NE(other, running);
    EXPECT_FLOAT_EQ(other->_fadeTotalTime, 0.01f);
    EXPECT_FLOAT_EQ(other->getCurrentTime(), 0.25f);
    EXPECT_TRUE(running->_isFadeOut);
    EXPECT_EQ(animation->gotoAndStop("missing", 0), nullptr);
}

TEST_F(AnimationStateTest, AClipOfNoDurationRaisesOnlyItsFades) {
    kiln::test::LogCapture log;
    AnimationState* state = animation->gotoAndPlay("empty", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    EXPECT_EQ(state->getPlayTimes(), 1);
    EXPECT_EQ(tick(0.1f), (Events{"fadeIn:empty", "fadeInComplete:empty"}));
    EXPECT_EQ(tick(0.1f), (Events{}));
    EXPECT_EQ(tick(100.f), (Events{}));
    EXPECT_FLOAT_EQ(state->getCurrentTime(), 0);
}

TEST_F(AnimationStateTest, MixingTransformsChooseTheBonesAState) {
    AnimationState* state = animation->gotoAndPlay("pair");
    auto names = [&] {
        std::vector<std::string> out;
        for (TimelineState* t : state->_timelineStateList) {
            out.push_back(t->_name);
        }
        return out;
    };
    state->addMixingTransform("arm", false);
    EXPECT_EQ(names(), (std::vector<std::string>{"arm"}));
    state->addMixingTransform("arm");  // recursive: the arm and what hangs below it
    EXPECT_TRUE(state->getMixingTransform("hand"));
    EXPECT_EQ(names(), (std::vector<std::string>{"arm", "hand"}));
    state->removeMixingTransform("hand", false);
    EXPECT_EQ(names(), (std::vector<std::string>{"arm"}));
    // Removing the only listed bone makes the state animate every bone again.
    state->removeMixingTransform("arm");
    EXPECT_EQ(names().size(), 3u);
    state->addMixingTransform("root", false);
    state->removeAllMixingTransform();
    EXPECT_EQ(names().size(), 3u);
    // A bone leaving the armature takes its timeline state with it.
    std::unique_ptr<Bone> hand(armature->removeBone("hand"));
    EXPECT_EQ(names(), (std::vector<std::string>{"root", "arm"}));
    EXPECT_TRUE(hand->_timelineStateList.empty());
}

TEST_F(AnimationStateTest, PooledStatesComeBackClearedForAnotherClip) {
    AnimationState* first = animation->gotoAndPlay("pair", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    animation->clear();
    EXPECT_EQ(first->getClip(), nullptr);
    EXPECT_TRUE(first->_timelineStateList.empty());
    EXPECT_EQ(armature->getBone("arm")->_timelineStateList.size(), 0u);
    AnimationState* second = animation->gotoAndPlay("thrice");
    EXPECT_EQ(second, first);  // the same object, now another clip's
    EXPECT_EQ(second->getName(), "thrice");
    EXPECT_EQ(second->_timelineStateList.size(), 1u);
}

TEST_F(AnimationStateTest, StatesAdvanceOldestFirstAndAnActionStartsAClip) {
    test::TestFactory factory2;
    factory2.addDragonBonesData(test::parseSkeleton(R"(<dragonBones name="a" version="2.3" frameRate="10">
      <armature name="a"><bone name="b"/>
        <animation name="go" duration="2"><frame duration="1"/><frame duration="1" action="next" event="go2"/>
          <timeline name="b"><frame duration="2"/></timeline></animation>
        <animation name="next" duration="2"><frame duration="2" event="n"/>
          <timeline name="b"><frame duration="2"/></timeline></animation>
      </armature></dragonBones>)"));
    std::unique_ptr<test::TestArmature> a(factory2.build("a"));
    a->getAnimation()->clear();
    a->getAnimation()->gotoAndPlay("go", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    a->advanceTime(0.05f);
    a->recorder()->events.clear();
    a->advanceTime(0.1f);
    // The action starts "next" (fading "go" out); the new state waits for the next advance.
    EXPECT_EQ(a->recorder()->events, (Events{"animationFrameEvent:go:go2"}));
    EXPECT_EQ(a->getAnimation()->getLastAnimationState()->getName(), "next");
    a->recorder()->events.clear();
    a->advanceTime(0.1f);
    EXPECT_EQ(a->recorder()->events,
              (Events{"fadeOut:go", "fadeOutComplete:go", "fadeIn:next", "fadeInComplete:next",
                      "animationFrameEvent:next:n", "start:next"}));
}

// Both playheads, the clip's and each bone timeline's, report every frame
// they pass within one tick, in order; a finished play holds its last frame,
// a looping one wraps to the first.
TEST(AnimationStateFrames, PassedFramesAreReportedAndTheLastPlayHoldsItsLastFrame) {
    test::TestFactory factory;
    factory.addDragonBonesData(test::parseSkeleton(R"(<dragonBones name="f" version="2.3" frameRate="10">
      <armature name="f"><bone name="root"/><bone name="arm" parent="root"/>
        <animation name="once" duration="4" loop="1">
          <frame duration="1" event="a"/><frame duration="1" event="b"/><frame duration="1" event="c"/>
          <frame duration="1" event="d"/>
          <timeline name="arm"><frame duration="1" event="A"/><frame duration="1" event="B"/>
            <frame duration="1" event="C"/><frame duration="1" event="D"/></timeline></animation>
        <animation name="loop" duration="4" loop="0">
          <frame duration="1" event="a"/><frame duration="1" event="b"/><frame duration="1" event="c"/>
          <frame duration="1" event="d"/>
          <timeline name="arm"><frame duration="1" event="A"/><frame duration="1" event="B"/>
            <frame duration="1" event="C"/><frame duration="1" event="D"/></timeline></animation>
      </armature></dragonBones>)"));
    struct Case {
        const char* clip;
        std::vector<std::pair<float, Events>> ticks;
    };
    // At 10 frames per second a frame is 100 ms and a play 400 ms.
    const Case cases[] = {
        {"once",
         {{0.05f, {"fadeIn:once", "fadeInComplete:once", "boneFrameEvent:once:A", "animationFrameEvent:once:a",
                   "start:once"}},
          // 350 ms: past b and c into d.
          {0.3f, {"boneFrameEvent:once:B", "boneFrameEvent:once:C", "boneFrameEvent:once:D",
                  "animationFrameEvent:once:b", "animationFrameEvent:once:c", "animationFrameEvent:once:d"}},
          // Past the end of the only play: held on d, not back to a.
          {0.3f, {"complete:once"}}}},
        {"loop",
         {{0.05f, {"fadeIn:loop", "fadeInComplete:loop", "boneFrameEvent:loop:A", "animationFrameEvent:loop:a",
                   "start:loop"}},
          {0.3f, {"boneFrameEvent:loop:B", "boneFrameEvent:loop:C", "boneFrameEvent:loop:D",
                  "animationFrameEvent:loop:b", "animationFrameEvent:loop:c", "animationFrameEvent:loop:d"}},
          // 550 ms: over the end, through a into b.
          {0.2f, {"boneFrameEvent:loop:A", "boneFrameEvent:loop:B", "animationFrameEvent:loop:a",
                  "animationFrameEvent:loop:b", "loopComplete:loop"}},
          // 1150 ms: a whole play further, on to d.
          {0.6f, {"boneFrameEvent:loop:C", "boneFrameEvent:loop:D", "animationFrameEvent:loop:c",
                  "animationFrameEvent:loop:d", "loopComplete:loop"}},
          // 1650 ms: wrapped to a.
          {0.5f, {"boneFrameEvent:loop:A", "animationFrameEvent:loop:a", "loopComplete:loop"}}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<test::TestArmature> armature(factory.build("f"));
        armature->getAnimation()->clear();
        armature->getAnimation()->gotoAndPlay(c.clip, 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            armature->recorder()->events.clear();
            armature->advanceTime(c.ticks[i].first);
            EXPECT_EQ(armature->recorder()->events, c.ticks[i].second) << c.clip << " tick " << i;
        }
    }
}

} // namespace
} // namespace dragonBones
