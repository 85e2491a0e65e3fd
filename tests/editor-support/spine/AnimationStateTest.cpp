/*
 * Exercises the spine animation state on a one-bone skeleton built from inline JSON. Stage owns
 * the skeleton data, skeleton, mix table and state. Its static record listener turns each state
 * notice into a line of the form "track animation kind" in log, then passes track and type to
 * onEvent, so a test can change the state from inside a notice. Tests set or queue entries per
 * track and call step, which updates the state and then poses from the setup pose. They then
 * compare the bone's rotation, the track entries and the log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SpineTestSupport.h"
#include "editor-support/spine/AnimationState.h"
#include "editor-support/spine/Skeleton.h"

namespace spine {
namespace {

// Builds the members of a JSON event array, where event i sits at time i * 0.001 with int i. For
// example, a count of 3 gives times 0, 0.001 and 0.002 with ints 0, 1 and 2. All 300 used below
// fall well inside one second.
std::string manyEvents(int count) {
    std::string events;
    for (int i = 0; i < count; ++i) {
        // Only entries after the first get a leading comma, so the result drops straight between
        // the brackets of an array.
        events += std::string(i ? "," : "") + R"({"time":)" + std::to_string(i * 0.001) + R"(,"name":"e","int":)" +
                  std::to_string(i) + "}";
    }
    return events;
}

// Animations of one bone "b" (setup rotation 0): A holds it at 0, B at 100,
// C at -50, each for 1 s; E fires events at 0.25, 0.5 and 0.75 over 1 s.
struct Stage {
    Stage() {
        const std::string json = R"({"bones":[{"name":"b"}],"events":{"e":{}},"animations":{
            "A":{"bones":{"b":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":0}]}}},
            "B":{"bones":{"b":{"rotate":[{"time":0,"angle":100},{"time":1,"angle":100}]}}},
            "C":{"bones":{"b":{"rotate":[{"time":0,"angle":-50},{"time":1,"angle":-50}]}}},
            "E":{"bones":{"b":{"rotate":[{"time":1,"angle":0}]}},
                 "events":[{"time":0.25,"name":"e","int":1},{"time":0.5,"name":"e","int":2},{"time":0.75,"name":"e","int":3}]},
            "Many":{"events":[)" + manyEvents(300) + "]}}}";
        data = test::readSkeleton(json, &error);
        skeleton = spSkeleton_create(data);
        mixes = spAnimationStateData_create(data);
        state = spAnimationState_create(mixes);
        // The state carries this Stage so the static record can reach log and onEvent. Copying is
        // deleted because a copy would leave the state pointing at the original.
        state->rendererObject = this;
        state->listener = record;
    }
    ~Stage() {
        // Disposes in reverse order of creation: the state before the mix table it was built from,
        // and the skeleton before the data it was built from.
        spAnimationState_dispose(state);
        spAnimationStateData_dispose(mixes);
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    spAnimation* animation(const char* name) { return spSkeletonData_findAnimation(data, name); }

    // One frame: advance, then pose the skeleton.
    void step(float delta) {
        spAnimationState_update(state, delta);
        apply();
    }
    void apply() {
        // Resetting to the setup pose first means each rotation() read shows only this frame's
        // apply. Mixes therefore blend from the setup rotation 0 rather than from the last frame's
        // result.
        spSkeleton_setToSetupPose(skeleton);
        spAnimationState_apply(state, skeleton);
    }
    // Bone 0 is "b", the only bone.
    float rotation() const { return skeleton->bones[0]->rotation; }

    // Called for every notice on every track. The animation name is that of the entry current on
    // the track when the notice arrives, or "-" on an empty track. A completion line adds the loop
    // count and an event line adds the event's int value.
    static void record(spAnimationState* state, int track, spEventType type, spEvent* event, int loopCount) {
        auto* self = static_cast<Stage*>(state->rendererObject);
        const spTrackEntry* current = spAnimationState_getCurrent(state, track);
        std::string line = std::to_string(track) + " " + (current ? current->animation->name : "-") + " ";
        switch (type) {
        case SP_ANIMATION_START:
            line += "start";
            break;
        case SP_ANIMATION_END:
            line += "end";
            break;
        case SP_ANIMATION_COMPLETE:
            line += "complete " + std::to_string(loopCount);
            break;
        case SP_ANIMATION_EVENT:
            line += "event " + std::to_string(event->intValue);
            break;
        }
        // The line is logged before onEvent runs, so a handler that checks log.size() counts this
        // notice, and lines from changes the handler makes come after it.
        self->log.push_back(line);
        if (self->onEvent) {
            self->onEvent(track, type);
        }
    }

    std::string error;
    spSkeletonData* data;
    spSkeleton* skeleton;
    spAnimationStateData* mixes;
    spAnimationState* state;
    std::vector<std::string> log;
    std::function<void(int, spEventType)> onEvent;
};

using Lines = std::vector<std::string>;

TEST(AnimationStateTest, MixesFadeOverTheirDuration) {
    Stage stage;
    ASSERT_NE(stage.data, nullptr) << stage.error;
    // A 0.2 s mix from A to B. Setting a mix toward the unknown name "nothing" is accepted, and B
    // to A has no entry of its own, so it reads 0 until defaultMix is set.
    spAnimationStateData_setMixByName(stage.mixes, "A", "B", 0.2f);
    spAnimationStateData_setMixByName(stage.mixes, "A", "nothing", 5);
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(stage.mixes, stage.animation("A"), stage.animation("B")), 0.2f);
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(stage.mixes, stage.animation("B"), stage.animation("A")), 0);
    // defaultMix fills in for pairs without their own entry.
    stage.mixes->defaultMix = 0.5f;
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(stage.mixes, stage.animation("B"), stage.animation("A")), 0.5f);
    stage.mixes->defaultMix = 0;

    // A plays 0.1 s alone at rotation 0, so B's entry gets A as its previous entry with the 0.2 s
    // mix.
    spAnimationState_setAnimation(stage.state, 0, stage.animation("A"), 1);
    stage.step(0.1f);
    EXPECT_FLOAT_EQ(stage.rotation(), 0);
    spTrackEntry* b = spAnimationState_setAnimation(stage.state, 0, stage.animation("B"), 1);
    ASSERT_NE(b->previous, nullptr);
    EXPECT_EQ(b->previous->animation, stage.animation("A"));
    EXPECT_FLOAT_EQ(b->mixDuration, 0.2f);

    // 0.1 s into the 0.2 s mix, the rotation is 0 + (100 - 0) * (0.1 / 0.2) = 50.
    stage.step(0.1f);
    EXPECT_NEAR(stage.rotation(), 50, 1e-3) << "alpha 0.5 after 0.1 s";
    // At 0.2 s the mix is complete: B is at full weight, the rotation is 100, and the previous
    // entry has been dropped.
    stage.step(0.1f);
    EXPECT_NEAR(stage.rotation(), 100, 1e-3);
    EXPECT_EQ(b->previous, nullptr) << "the faded entry is gone";

    // The entry's own weight scales the mix.
    b->mix = 0.25f;
    // With mix 0.25, B is blended onto the setup pose: 0 + 100 * 0.25 = 25.
    stage.step(0.1f);
    EXPECT_NEAR(stage.rotation(), 25, 1e-3);
}

// In each run A fades to B over 0.2 s, and C interrupts after 0.05 s or 0.15 s. Before the halfway
// mark of 0.1 s, C takes over from A; after it, C takes over from B. In both cases the chain stays
// one entry deep.
TEST(AnimationStateTest, ANewFadeKeepsTheOlderEntryUntilHalfway) {
    for (float elapsed : {0.05f, 0.15f}) {
        Stage stage;
        spAnimationStateData_setMixByName(stage.mixes, "A", "B", 0.2f);
        spAnimationStateData_setMixByName(stage.mixes, "B", "C", 0.2f);
        spAnimationState_setAnimation(stage.state, 0, stage.animation("A"), 1);
        stage.step(0.1f);
        spAnimationState_setAnimation(stage.state, 0, stage.animation("B"), 1);
        stage.step(elapsed);
        spTrackEntry* c = spAnimationState_setAnimation(stage.state, 0, stage.animation("C"), 1);
        ASSERT_NE(c->previous, nullptr);
        EXPECT_STREQ(c->previous->animation->name, elapsed < 0.1f ? "A" : "B") << elapsed;
        EXPECT_EQ(c->previous->previous, nullptr);
    }
}

TEST(AnimationStateTest, QueuedEntriesStartAfterTheirDelay) {
    Stage stage;
    spAnimationStateData_setMixByName(stage.mixes, "A", "B", 0.25f);
    // A does not loop, so its end at 1 s fixes the delay of what is queued after it.
    spAnimationState_setAnimation(stage.state, 0, stage.animation("A"), 0);
    // A delay of 0 means "after the previous entry": A's duration 1 minus the A-to-B mix of 0.25
    // gives 0.75, so B's fade finishes just as A ends.
    spTrackEntry* queued = spAnimationState_addAnimation(stage.state, 0, stage.animation("B"), 0, 0);
    EXPECT_FLOAT_EQ(queued->delay, 0.75f) << "the previous entry's length minus the mix";
    // Traced: B's duration 1 plus the delay -0.5, with no B-to-C mix to subtract, gives 0.5.
    spTrackEntry* later = spAnimationState_addAnimation(stage.state, 0, stage.animation("C"), 0, -0.5f);
    EXPECT_FLOAT_EQ(later->delay, 0.5f) << "a negative delay counts from the end of the last queued entry";

    stage.log.clear();
    // Three steps of 0.25 reach 0.75, which is B's delay, yet B becomes current only in the next
    // update.
    for (int i = 0; i < 3; ++i) {
        stage.step(0.25f);
    }
    EXPECT_STREQ(spAnimationState_getCurrent(stage.state, 0)->animation->name, "A") << "lastTime is 0.75 now";
    // The fourth update switches entries: A's end is logged before B's start, and B begins with
    // the 0.25 s mix from A.
    stage.step(0.25f);
    spTrackEntry* current = spAnimationState_getCurrent(stage.state, 0);
    EXPECT_EQ(current, queued);
    EXPECT_EQ(stage.log, (Lines{"0 A end", "0 B start"}));
    EXPECT_FLOAT_EQ(current->mixDuration, 0.25f);
    ASSERT_NE(current->previous, nullptr);
    EXPECT_FLOAT_EQ(current->time, 0) << "starts at lastTime minus the delay";
    EXPECT_NEAR(stage.rotation(), 0, 1e-3) << "fading in from A";
    // 0.125 s into the 0.25 s mix gives alpha 0.5, so the rotation is 0 + 100 * 0.5 = 50.
    stage.step(0.125f);
    EXPECT_NEAR(stage.rotation(), 50, 1e-3);

    // On an empty track an added entry is current at once, without a start.
    stage.log.clear();
    // Track 3 grows the track array to cover indices 0 to 3, so tracksCount becomes 4.
    spTrackEntry* direct = spAnimationState_addAnimation(stage.state, 3, stage.animation("B"), 1, 2);
    EXPECT_EQ(spAnimationState_getCurrent(stage.state, 3), direct);
    EXPECT_EQ(stage.state->tracksCount, 4);
    EXPECT_EQ(stage.log, Lines{});
    stage.step(0.1f);
    EXPECT_FLOAT_EQ(direct->time, 0.1f) << "a positive delay has no effect there";
}

TEST(AnimationStateTest, CompletionsAndEnds) {
    Stage stage;
    spAnimationState_setAnimation(stage.state, 0, stage.animation("A"), 0);
    EXPECT_EQ(stage.log, (Lines{"0 A start"}));
    // A lasts 1 s without looping. Updates to 0.4, 0.8 and 1.2 bring the completion in the third;
    // the fourth, to 1.6, ends the entry and empties the track.
    stage.step(0.4f);
    stage.step(0.4f);
    stage.step(0.4f);
    EXPECT_EQ(stage.log, (Lines{"0 A start", "0 A complete 1"})) << "applied at 1.0 in the update to 1.2";
    stage.step(0.4f);
    EXPECT_EQ(stage.log, (Lines{"0 A start", "0 A complete 1", "0 A end"}));
    EXPECT_EQ(spAnimationState_getCurrent(stage.state, 0), nullptr);

    Stage loop;
    // Looping A goes on track 1; track 0 is never set, so tracksCount is 2 and track 0 stays
    // empty.
    spTrackEntry* entry = spAnimationState_setAnimation(loop.state, 1, loop.animation("A"), 1);
    loop.log.clear();
    // Setting time and lastTime by hand just before a whole second makes each 0.2 s step cross one
    // loop boundary. 0.9 to 1.1 gives completion 1, 1.9 to 2.1 gives completion 2, and the next
    // step, 2.1 to 2.3, crosses none.
    entry->time = 0.9f;
    entry->lastTime = 0.9f;
    loop.step(0.2f);
    entry->time = 1.9f;
    entry->lastTime = 1.9f;
    loop.step(0.2f);
    loop.step(0.2f);
    EXPECT_EQ(loop.log, (Lines{"1 A complete 1", "1 A complete 2"})) << "a looping entry never ends by itself";

    // Both time scales apply: the state's times the entry's.
    loop.state->timeScale = 2;
    // 2 * 0.5 = 1, so a 0.3 s step advances the entry by exactly 0.3.
    entry->timeScale = 0.5f;
    const float before = entry->time;
    loop.step(0.3f);
    EXPECT_FLOAT_EQ(entry->time, before + 0.3f);
    // getCurrent gives null for an empty track, for an index past the end and for a negative
    // index.
    EXPECT_EQ(spAnimationState_getCurrent(loop.state, 0), nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(loop.state, 7), nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(loop.state, -1), nullptr);
}

TEST(AnimationStateTest, ListenersHearEntryFirstThenState) {
    Stage stage;
    // Listeners are plain function pointers, so the captureless lambdas reach the local order
    // through this static pointer. It points at order only while this test runs.
    static std::vector<std::string>* s_order;
    std::vector<std::string> order;
    s_order = &order;
    stage.state->listener = [](spAnimationState*, int, spEventType type, spEvent*, int) {
        s_order->push_back("state " + std::to_string(type));
    };
    // E is added on an empty track, so it becomes current without a start notice, and the expected
    // list has none for it.
    spTrackEntry* entry = spAnimationState_addAnimation(stage.state, 0, stage.animation("E"), 0, 0);
    entry->listener = [](spAnimationState*, int, spEventType type, spEvent*, int) {
        s_order->push_back("entry " + std::to_string(type));
    };
    // The first step, to 0.3, crosses the event at 0.25. The second, to 1.1, crosses the events at
    // 0.5 and 0.75 and then E's end, which gives the completion.
    stage.step(0.3f);
    stage.step(0.8f);
    // Replacing E ends it. A's start reaches only the state listener, since A's entry has no
    // listener of its own.
    spAnimationState_setAnimation(stage.state, 0, stage.animation("A"), 0);
    EXPECT_EQ(order, (Lines{"entry 3", "state 3", "entry 3", "state 3", "entry 3", "state 3", "entry 2", "state 2",
                            "entry 1", "state 1", "state 0"}));
}

TEST(AnimationStateTest, AListenerThatReplacesTheEntryStopsItsTrack) {
    Stage stage;
    // Both tracks play E, which has events at 0.25, 0.5 and 0.75.
    spAnimationState_setAnimation(stage.state, 0, stage.animation("E"), 0);
    spAnimationState_setAnimation(stage.state, 1, stage.animation("E"), 0);
    // On track 0's first event the handler clears itself and replaces E with B. E's later events
    // on that track are not delivered in this step, while track 1 gets all three events and its
    // completion.
    stage.onEvent = [&](int track, spEventType type) {
        if (track == 0 && type == SP_ANIMATION_EVENT) {
            stage.onEvent = nullptr;
            spAnimationState_setAnimation(stage.state, 0, stage.animation("B"), 0);
        }
    };
    stage.log.clear();
    stage.step(1.5f);
    // Track 0 stops after its first event; track 1 goes on.
    EXPECT_EQ(stage.log, (Lines{"0 E event 1", "0 E end", "0 B start", "1 E event 1", "1 E event 2", "1 E event 3",
                                "1 E complete 1"}));
    // B was set from inside the step and has not been advanced by it, so its lastTime is still -1.
    EXPECT_FLOAT_EQ(spAnimationState_getCurrent(stage.state, 0)->lastTime, -1);
}

TEST(AnimationStateTest, EndListenersChangingTheTrackEndOnce) {
    Stage stage;
    spAnimationState_setAnimation(stage.state, 0, stage.animation("A"), 0);
    // Whenever an entry ends, play B: once per end, never recursively.
    stage.onEvent = [&](int track, spEventType type) {
        // Any end, whether from a replacement or a clear, sets B on the same track. The log-size
        // bound caps the handler if ends keep coming.
        if (type == SP_ANIMATION_END && stage.log.size() < 20) {
            spAnimationState_setAnimation(stage.state, track, stage.animation("B"), 1);
        }
    };
    stage.log.clear();
    // Setting C ends A, and the handler's B replaces C, so C's start never appears. The returned
    // pointer is the current entry, B, not an entry for C.
    spTrackEntry* result = spAnimationState_setAnimation(stage.state, 0, stage.animation("C"), 0);
    EXPECT_EQ(stage.log, (Lines{"0 A end", "0 B start"})) << "the listener's change stands";
    EXPECT_EQ(result, spAnimationState_getCurrent(stage.state, 0));
    EXPECT_STREQ(result->animation->name, "B");

    stage.log.clear();
    // Clearing ends B, and the handler sets B again, so the track is not left empty.
    spAnimationState_clearTrack(stage.state, 0);
    EXPECT_EQ(stage.log, (Lines{"0 B end", "0 B start"}));
    EXPECT_NE(spAnimationState_getCurrent(stage.state, 0), nullptr);

    // A natural end that queues the next animation from the end listener.
    stage.onEvent = nullptr;
    // The handler was removed first, so replacing B with A here does not run it.
    spAnimationState_setAnimation(stage.state, 0, stage.animation("A"), 0);
    // This handler acts on one end only, then removes itself.
    stage.onEvent = [&](int track, spEventType type) {
        if (type == SP_ANIMATION_END) {
            stage.onEvent = nullptr;
            spAnimationState_setAnimation(stage.state, track, stage.animation("C"), 1);
        }
    };
    // As in CompletionsAndEnds, the update that passes A's 1 s end brings the completion and the
    // next one brings the end. C is therefore current only after the second step and shows its -50
    // after the third.
    stage.step(1.5f);
    stage.step(0.1f);
    EXPECT_STREQ(spAnimationState_getCurrent(stage.state, 0)->animation->name, "C");
    stage.step(0.1f);
    EXPECT_NEAR(stage.rotation(), -50, 1e-3);
}

TEST(AnimationStateTest, ClearingTracks) {
    Stage stage;
    spAnimationState_setAnimation(stage.state, 0, stage.animation("A"), 1);
    spAnimationState_addAnimation(stage.state, 0, stage.animation("B"), 1, 0);
    spAnimationState_setAnimation(stage.state, 2, stage.animation("C"), 1);
    stage.log.clear();
    // Clearing track 5, which is past the end, and track 1, which was never set, produces no
    // notices.
    spAnimationState_clearTrack(stage.state, 5);
    spAnimationState_clearTrack(stage.state, 1);
    EXPECT_EQ(stage.log, Lines{});
    // Only the current entries end with a notice. B, still queued behind A, is dropped silently,
    // and the track array shrinks to nothing.
    spAnimationState_clearTracks(stage.state);
    EXPECT_EQ(stage.log, (Lines{"0 A end", "2 C end"})) << "queued entries go without events";
    EXPECT_EQ(stage.state->tracksCount, 0);
    // Setting track 1 grows the array to two slots again.
    spAnimationState_setAnimation(stage.state, 1, stage.animation("A"), 1);
    EXPECT_EQ(stage.state->tracksCount, 2);
    // A negative index gives null instead of an entry.
    EXPECT_EQ(spAnimationState_setAnimation(stage.state, -1, stage.animation("A"), 1), nullptr);
    EXPECT_EQ(spAnimationState_addAnimation(stage.state, 1 << 20, stage.animation("A"), 1, 0), nullptr)
        << "an index far beyond any track is refused";
}

TEST(AnimationStateTest, EveryEventOfAnApplyIsDelivered) {
    Stage stage;
    ASSERT_NE(stage.data, nullptr) << stage.error;
    spAnimationState_setAnimation(stage.state, 0, stage.animation("Many"), 0);
    stage.log.clear();
    // The 300 events lie between 0 and 0.299 s, and one 1 s step crosses all of them together with
    // Many's completion. The start line was cleared, so log[299] is the last event, with int 299.
    stage.step(1);
    ASSERT_EQ(stage.log.size(), 301u) << "300 events and the completion";
    EXPECT_EQ(stage.log[299], "0 Many event 299");
}

} // namespace
} // namespace spine
