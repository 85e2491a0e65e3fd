/*
 * Drives an armature's movement player and checks when its events arrive. The fixture builds the
 * armature "clock" with one bone "body" and nine movements. One listener records movement events
 * and another records frame events, each tagged with the number of the update that delivered it.
 * run counts updates and advances the armature, so tests compare the heard lists with exact update
 * numbers. Other tests cover speed scaling, movement lists, ignored bad input, jumps, pause and
 * stop, and a listener that removes the armature.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/Tween.h"
#include "editor-support/studio/support/ArmatureScene.h"

namespace kiln {
namespace {

using namespace kilnstudio;

// The step each update advances by default.
constexpr float kFrame = 1.0f / 60;

// One key frame of the bone "body" at `at`, at x.
test::FrameSpec key(int at, float x, const std::string& event = "") {
    test::FrameSpec f;
    f.frameIndex = at;
    f.x = x;
    f.event = event;
    return f;
}

// Every movement built here has one track on "body", so bodyX reflects its tween.
test::MovementSpec movement(const std::string& name, int duration, int fadeIn, int tweenDuration, bool loop,
                            std::vector<test::FrameSpec> frames) {
    test::MovementSpec m;
    m.name = name;
    m.duration = duration;
    m.fadeIn = fadeIn;
    m.tweenDuration = tweenDuration;
    m.loop = loop;
    m.tracks = {test::TrackSpec{"body", 0, std::move(frames)}};
    return m;
}

// What the listeners heard, with the update that delivered it.
struct Heard {
    int update;
    std::string what;
    bool operator==(const Heard& o) const { return update == o.update && what == o.what; }
};

std::ostream& operator<<(std::ostream& os, const Heard& h) { return os << h.update << ":" << h.what; }

class ArmatureAnimationTest : public test::ArmatureSceneTest {
protected:
    void SetUp() override {
        ArmatureSceneTest::SetUp();
        // The weapon armature is loaded because display 1 of "body" names it; "fast" shows it and
        // so gives the bone a child armature.
        loadSheet("rig", test::rigFrames());
        load(test::weaponArmature());
        test::ArmatureSpec spec;
        spec.name = "clock";
        spec.version = 0.3;
        test::BoneSpec body{"body"};
        body.displays = {test::DisplaySpec{0, "body.png"}, test::DisplaySpec{1, "weapon"}};
        spec.bones = {body};
        test::MovementSpec fast = movement("fast", 10, 0, 10, true, {key(0, 0), key(9, 90)});
        // The movement's own scale, which the speed scale later multiplies.
        fast.scale = 1.5f;
        fast.tracks[0].frames[0].displayIndex = 1;
        // Listed order sets the indexes: once 0, loop 1, quick 2, A 3, B 4, single 5, one 6, marks
        // 7, fast 8.
        spec.movements = {
            movement("once", 10, 6, 20, false, {key(0, 0), key(9, 90)}),
            movement("loop", 10, 6, 20, true, {key(0, 0), key(9, 90)}),
            movement("quick", 10, 0, 10, false, {key(0, 0, "first"), key(9, 90)}),
            movement("A", 4, 0, 4, false, {key(0, 0)}),
            movement("B", 4, 0, 4, false, {key(0, 0)}),
            movement("single", 0, 0, 0, false, {key(0, 40)}),
            movement("one", 1, 0, 1, false, {key(0, 0)}),
            movement("marks", 10, 0, 10, false, {key(0, 0), key(5, 50, "mid"), key(9, 90)}),
            fast,
        };
        load(spec);
        armature = Armature::create("clock");
        ASSERT_NE(armature, nullptr);
        animation = armature->getAnimation();
        animation->setMovementEventCallFunc(
            [this](Armature* who, MovementEventType type, const std::string& id) {
                EXPECT_EQ(who, armature);
                // The names are indexed by the event type's value, in the order START, COMPLETE,
                // LOOP_COMPLETE.
                static const char* names[] = {"START", "COMPLETE", "LOOP_COMPLETE"};
                // Events delivered during play, before any run, carry update 0.
                heard.push_back({updates, id + " " + names[type]});
                if (onMovement) {
                    onMovement(type, id);
                }
            });
        animation->setFrameEventCallFunc([this](Bone* bone, const std::string& name, int origin, int current) {
            heard.push_back({updates, bone->getName() + " " + name + " " + std::to_string(origin) + "/" +
                                          std::to_string(current)});
            if (onFrame) {
                onFrame();
            }
        });
    }

    // The counter rises before the update, so an event raised inside the nth update is tagged n.
    void run(int count, float dt = kFrame) {
        for (int i = 0; i < count; ++i) {
            ++updates;
            armature->update(dt);
        }
    }
    float bodyX() { return armature->getBone("body")->getTweenData()->x; }

    Armature* armature = nullptr;
    ArmatureAnimation* animation = nullptr;
    std::vector<Heard> heard;
    int updates = 0;
    std::function<void(MovementEventType, const std::string&)> onMovement;
    std::function<void()> onFrame;
};

// For "once", six blend-in updates pass before START, then its tween duration of 20 gives COMPLETE
// at 6 + 20 = 26. "loop" repeats every 20 updates: 26, 46, 66.
TEST_F(ArmatureAnimationTest, StartAndCompleteArriveOnTheUpdatesTheFrameClockGives) {
    struct Case {
        const char* movement;
        int runFor;
        std::vector<Heard> expected;
        bool playingAfter;
    };
    const Case cases[] = {
        {"once", 40, {{6, "once START"}, {26, "once COMPLETE"}}, false},
        {"loop", 66,
         {{6, "loop START"}, {26, "loop LOOP_COMPLETE"}, {46, "loop LOOP_COMPLETE"}, {66, "loop LOOP_COMPLETE"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movement);
        heard.clear();
        updates = 0;
        animation->play(c.movement);
        // With a blend-in, play itself raises nothing.
        EXPECT_TRUE(heard.empty());
        run(c.runFor);
        EXPECT_EQ(heard, c.expected);
        EXPECT_EQ(animation->isPlaying(), c.playingAfter);
        EXPECT_EQ(animation->getCurrentMovementID(), c.playingAfter ? c.movement : "");
    }
}

// "quick" has no blend-in, so play delivers events at update 0.
TEST_F(ArmatureAnimationTest, WithoutBlendInTheStartArrivesDuringPlayAfterTheFrameEvents) {
    animation->play("quick");
    // The event of frame 0 was raised after the start, but frame events go first.
    EXPECT_EQ(heard, (std::vector<Heard>{{0, "body first 0/0"}, {0, "quick START"}}));
}

TEST_F(ArmatureAnimationTest, SpeedScaleReachesTweensAndChildArmatures) {
    animation->play("fast");
    run(1);
    Armature* child = armature->getBone("body")->getChildArmature();
    ASSERT_NE(child, nullptr);
    animation->setSpeedScale(2);
    EXPECT_FLOAT_EQ(animation->getSpeedScale(), 2);
    // The process scale is the movement scale times the speed scale: 1.5 × 2 = 3.
    EXPECT_FLOAT_EQ(animation->getProcessScale(), 3);
    EXPECT_FLOAT_EQ(armature->getBone("body")->getTween()->getProcessScale(), 3);
    // The child armature's player is given the full process scale of 3 as its speed scale.
    EXPECT_FLOAT_EQ(child->getAnimation()->getSpeedScale(), 3);
    // Three clock frames per update: six frames of ten cross 5.4 of the nine
    // key-frame frames from x 0 to 90.
    const float before = bodyX();
    // Two updates at three clock frames each advance six frames.
    run(2);
    EXPECT_NEAR(bodyX() - before, 54, 1e-3);
}

TEST_F(ArmatureAnimationTest, MovementListsPlayInTurn) {
    animation->playWithNames({"A", "B"}, -1, false);
    run(20);
    // A lasts four frames, so it completes at update 4 and B starts in that same update.
    EXPECT_EQ(heard, (std::vector<Heard>{{0, "A START"}, {4, "A COMPLETE"}, {4, "B START"}, {8, "B COMPLETE"}}));
    EXPECT_FALSE(animation->isPlaying());

    heard.clear();
    updates = 0;
    // Index 99 names no movement and is skipped; the list loops, so A starts again after B at
    // update 8.
    animation->playWithIndexes({3, 99, 4}, -1, true);
    run(12);
    EXPECT_EQ(heard, (std::vector<Heard>{{0, "A START"},
                                         {4, "A COMPLETE"},
                                         {4, "B START"},
                                         {8, "B COMPLETE"},
                                         {8, "A START"},
                                         {12, "A COMPLETE"},
                                         {12, "B START"}}));
    // A direct play ends the list.
    animation->play("loop");
    // After forty more updates the direct play is still the current movement, so the list no
    // longer resumes.
    run(40);
    EXPECT_EQ(animation->getCurrentMovementID(), "loop");
}

TEST_F(ArmatureAnimationTest, StallsUnknownNamesAndBadIndexesChangeNothing) {
    animation->play("loop");
    run(3);
    const float percent = animation->getCurrentPercent();
    // A 1.5 second step, ninety times kFrame, leaves the percent where it was.
    armature->update(1.5f);
    EXPECT_FLOAT_EQ(animation->getCurrentPercent(), percent);

    test::LogCapture logs;
    animation->play("nope");
    animation->playWithIndex(42);
    animation->playWithIndex(-1);
    // Frame 10 is past the last frame, 9, of the ten-frame "loop", so this jump is ignored like
    // the bad name and indexes above.
    animation->gotoAndPlay(10);
    EXPECT_TRUE(logs.contains("nope"));
    EXPECT_TRUE(logs.contains("index 42"));
    EXPECT_EQ(animation->getCurrentMovementID(), "loop");
    // All nine movements are still there after the bad calls.
    EXPECT_EQ(animation->getMovementCount(), 9);

    // A movement one frame long jumps to its start instead of dividing by zero.
    animation->play("one");
    animation->gotoAndPlay(0);
    EXPECT_FLOAT_EQ(animation->getCurrentPercent(), 0);
    // After one update from frame 0 the tween must still hold a number.
    run(1);
    EXPECT_FALSE(std::isnan(bodyX()));
}

TEST_F(ArmatureAnimationTest, JumpsRaiseNoFrameEventsEvenFromAListener) {
    animation->play("marks");
    heard.clear();
    run(3);
    // Frames 0 to 3 of "marks" carry no event.
    EXPECT_TRUE(heard.empty());
    // A listener of frame 5's event jumps back to frame 2: the jump itself
    // raises nothing (else it would be delivered again at once, and again);
    // each new pass over frame 5, four updates later, raises it once.
    onFrame = [this] { animation->gotoAndPlay(2); };
    run(20);
    EXPECT_EQ(heard, (std::vector<Heard>{{6, "body mid 5/5"},
                                         {10, "body mid 5/5"},
                                         {14, "body mid 5/5"},
                                         {18, "body mid 5/5"},
                                         {22, "body mid 5/5"}}));
    // Clearing the listener stops the jumps to frame 2, so the next two jumps are made by the test
    // alone.
    onFrame = nullptr;
    heard.clear();
    animation->gotoAndPlay(8);
    animation->gotoAndPlay(1);
    // The jump to 8 and back to 1 crosses frame 5 twice and raises nothing.
    EXPECT_TRUE(heard.empty());
    // x rises 10 per frame from 0 at frame 0 to 90 at frame 9, so frame 1 gives 10.
    EXPECT_NEAR(bodyX(), 10, 1e-3);
}

TEST_F(ArmatureAnimationTest, PauseResumeAndStop) {
    animation->play("once", 0);
    run(2);
    const float x = bodyX();
    animation->pause();
    run(5);
    // While paused, five updates leave the bone where it was.
    EXPECT_FLOAT_EQ(bodyX(), x);
    animation->resume();
    run(1);
    EXPECT_GT(bodyX(), x);
    animation->stop();
    EXPECT_EQ(animation->getCurrentMovementID(), "");
    EXPECT_FALSE(animation->isPlaying());

    // Another movement record ends what the old one was playing.
    animation->play("loop");
    AnimationData* other = AnimationData::create();
    animation->setAnimationData(other);
    // Giving the player a new, empty record stops the movement at once.
    EXPECT_FALSE(animation->isPlaying());
    run(3);
    // Updates with the empty record leave it in place.
    EXPECT_EQ(animation->getAnimationData(), other);
}

TEST_F(ArmatureAnimationTest, AListenerMayDropTheArmatureMidDelivery) {
    scene->addChild(armature);
    // After this step the scene holds the only reference to the armature.
    step();  // the creation's autorelease is spent: the scene holds the only reference
    // The START listener removes the armature from the scene during play.
    onMovement = [this](MovementEventType, const std::string&) { armature->removeFromParent(); };
    animation->play("quick");
    // The armature outlived its removal until the frame ended, so the
    // delivery loop finished on live objects (the sanitizers watch it).
    EXPECT_EQ(armature->getParent(), nullptr);
    // Both the frame event and START were still delivered after the removal.
    EXPECT_EQ(heard.size(), 2u);
    // The extra reference keeps the armature alive past the next step, so its count can be read.
    armature->retain();
    step();
    // A count of 1 means the step released the hold kept for the frame, leaving only this test's
    // reference, which release then drops.
    EXPECT_EQ(armature->getReferenceCount(), 1u);
    armature->release();
}

} // namespace
} // namespace kiln
