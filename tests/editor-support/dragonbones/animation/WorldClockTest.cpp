/*
 * Tests the world clock, which passes a scaled time step to each animatable added to it, and the
 * pooled event records. Counter records every step it is given and can run an action in the middle
 * of a pass. The tests use that action to change the clock's list while advanceTime is still
 * looping over it. Other tests cover the clock's holder-based lifetime, the name string of each
 * event type, and how borrowed records come back from the pool.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "editor-support/dragonbones/animation/WorldClock.h"
#include "editor-support/dragonbones/events/EventData.h"

namespace dragonBones {
namespace {

// Records the steps it is given and may act on the clock meanwhile.
struct Counter : IAnimatable {
    // The step is stored before the action runs, so an object that removes itself still records
    // the step it was given.
    void advanceTime(float passedTime) override {
        steps.push_back(passedTime);
        if (action) {
            action();
        }
    }
    std::vector<float> steps;
    std::function<void()> action;
};

TEST(WorldClockTest, AdvancesItsMembersByTheScaledStep) {
    // With a time scale of 2, a step of 0.5 reaches each member as 1 and moves the clock's time
    // from 0 to 1.
    WorldClock clock(5, 2);
    EXPECT_EQ(clock.getTime(), 0);  // the first argument has no effect
    Counter a;
    Counter b;
    clock.add(&a);
    clock.add(&b);
    // Adding a again and adding nullptr both leave the list at its two entries.
    clock.add(&a);
    clock.add(nullptr);
    EXPECT_EQ(clock._animatableList.size(), 2u);
    clock.advanceTime(0.5f);
    EXPECT_EQ(a.steps, std::vector<float>{1.f});
    EXPECT_EQ(clock.getTime(), 1);
    // A negative step and a NaN step each reach the members as 0, and clock time stays at 1.
    clock.advanceTime(-0.5f);
    clock.advanceTime(std::nanf(""));
    EXPECT_EQ(a.steps, (std::vector<float>{1.f, 0.f, 0.f}));
    EXPECT_EQ(clock.getTime(), 1);
    // While stopped, advanceTime passes nothing, so b keeps its three steps.
    clock.stop();
    clock.advanceTime(1);
    EXPECT_EQ(b.steps.size(), 3u);
    clock.play();
    // A negative or NaN scale does not keep the earlier 2; the scale reads back as 1.
    for (float scale : {-1.f, std::nanf("")}) {
        clock.setTimeScale(scale);
        EXPECT_EQ(clock.getTimeScale(), 1);
    }
    // A negative scale given to the constructor also gives 1.
    EXPECT_EQ(WorldClock(0, -3).getTimeScale(), 1);
    EXPECT_EQ(WorldClock::getInstance(), WorldClock::getInstance());
}

TEST(WorldClockTest, RemovalAndAdditionDuringAPassWaitForItsEnd) {
    WorldClock clock;
    Counter first;
    Counter second;
    Counter third;
    Counter late;
    // This runs during first's turn: second is removed before its own turn comes, and late is
    // added in the middle of the pass.
    first.action = [&] {
        clock.remove(&second);  // another object, removed before its turn
        clock.add(&late);
    };
    third.action = [&] { clock.remove(&third); };  // itself
    clock.add(&first);
    clock.add(&second);
    clock.add(&third);
    // In this pass second gets no step and late gets none either. third removes itself after its
    // step, and the list is compacted once the pass ends, which clears the dirty flag.
    clock.advanceTime(0.1f);
    EXPECT_EQ(first.steps.size(), 1u);
    EXPECT_TRUE(second.steps.empty());
    EXPECT_EQ(third.steps.size(), 1u);
    EXPECT_TRUE(late.steps.empty());  // added during the pass
    EXPECT_EQ(clock._animatableList, (std::vector<IAnimatable*>{&first, &late}));
    EXPECT_FALSE(clock._dirty);
    first.action = nullptr;
    // Removing an object that is not in the list leaves the dirty flag unset.
    clock.remove(&second);  // not there: nothing
    EXPECT_FALSE(clock._dirty);
    clock.advanceTime(0.1f);
    EXPECT_EQ(late.steps.size(), 1u);
    // Emptied from inside a pass: the rest of the pass advances nothing.
    first.action = [&] { clock.removeAll(); };
    // first empties the clock before late's turn, so late stays at one step.
    clock.advanceTime(0.1f);
    EXPECT_EQ(late.steps.size(), 1u);
    EXPECT_TRUE(clock._animatableList.empty());
}

TEST(WorldClockTest, ADroppedClockLivesWhileItsHoldersDo) {
    auto* clock = new WorldClock();
    clock->addHolder();
    // The owner lets go while a holder remains, so the clock is not deleted yet.
    WorldClock::releaseByOwner(clock);
    clock->advanceTime(0.1f);  // still usable by its holder
    EXPECT_EQ(clock->getHolderCount(), 1);
    clock->removeHolder();  // deleted here (the sanitizers check it)
    // Releasing the shared instance does not delete it; it stays usable afterwards.
    WorldClock::releaseByOwner(WorldClock::getInstance());  // never deleted
    WorldClock::getInstance()->advanceTime(0);
}

TEST(EventDataTest, TypesNameThemselvesAndPooledRecordsComeBackEmpty) {
    struct Case {
        int type;
        const char* name;
    } cases[] = {{0, "zorderUpdate"}, {1, "animationFrameEvent"}, {2, "boneFrameEvent"}, {3, "sound"},
                 {4, "fadeIn"},       {5, "fadeOut"},             {6, "start"},          {7, "complete"},
                 {8, "loopComplete"}, {9, "fadeInComplete"},      {10, "fadeOutComplete"}, {11, "error"},
                 {-1, "error"}};
    // Types 0 to 10 each map to their own name; 11 and -1 both fall back to "error".
    for (const Case& c : cases) {
        EventData event(static_cast<EventData::EventType>(c.type));
        EXPECT_EQ(event.getStringType(), c.name);
    }
    EventData* record = EventData::borrowObject(EventData::EventType::SOUND);
    record->sound = "bang";
    record->frameLabel = "x";
    record->bone = reinterpret_cast<Bone*>(record);
    EventData::returnObject(record);
    EventData::returnObject(record);  // once only
    // The record comes back from the pool as the same pointer, now with the new type and every
    // field set earlier cleared.
    EventData* again = EventData::borrowObject(EventData::EventType::START);
    EXPECT_EQ(again, record);
    EXPECT_EQ(again->getType(), EventData::EventType::START);
    EXPECT_TRUE(again->sound.empty());
    EXPECT_TRUE(again->frameLabel.empty());
    EXPECT_EQ(again->bone, nullptr);
    // The pool held only that one record, so a second borrow while it is out gives a different
    // object.
    EventData* other = EventData::borrowObject(EventData::EventType::START);
    EXPECT_NE(other, again);
    EventData::returnObject(again);
    EventData::returnObject(other);
}

} // namespace
} // namespace dragonBones
