/*
 * Exercises the Scheduler through Probe targets that write each call into a shared journal, so
 * each test compares the journal, recorded deltas or a recording script engine against the
 * expected order and timing. The fixture's step drives frames as the main loop does: an update,
 * then an autorelease pool clear. Many cases rely on a new timer's first update only starting its
 * clock. Hooks on Probe and HookedEngine let callbacks schedule or unschedule from inside an
 * update, to check what the walk then reaches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Scheduler.h"
#include "core/ScriptEngineManager.h"
#include "support/RecordingScriptEngine.h"

namespace kiln {
namespace {

// A target that logs every call it receives into a shared journal.
class Probe : public Ref {
public:
    // The journal is borrowed. The fixture declares journal before probes, so the journal is
    // destroyed after every probe.
    Probe(std::string name, std::vector<std::string>* journal) : name(std::move(name)), journal(journal) {}

    // Logs before running the hook, so the journal shows the callback itself ahead of anything the
    // hook schedules or removes.
    void update(float dt) {
        journal->push_back(name);
        lastDelta = dt;
        if (onUpdate) {
            onUpdate();
        }
    }
    // Stores the elapsed value the scheduler passes, which for timers is the time accumulated
    // since the last firing rather than the frame delta.
    void tick(float elapsed) {
        journal->push_back(name + ".tick");
        ticks.push_back(elapsed);
        if (onTick) {
            onTick();
        }
    }
    void tock(float elapsed) { journal->push_back(name + ".tock"); }

    std::string name;
    std::vector<std::string>* journal;
    std::vector<float> ticks;
    float lastDelta = 0.0f;
    // Hooks run from inside the scheduler's walk, letting a test change the schedule mid-update.
    std::function<void()> onUpdate;
    std::function<void()> onTick;
};

struct SchedulerTest : ::testing::Test {
    // The Probe is owned by probes and released through Deleter when the fixture ends, so the raw
    // pointer stays valid for the whole test.
    Probe* make(const std::string& name) {
        probes.emplace_back(new Probe(name, &journal));
        return probes.back().get();
    }
    // One frame as the main loop runs it: the update, then the autorelease pool.
    void step(int frames, float dt) {
        for (int i = 0; i < frames; ++i) {
            scheduler->update(dt);
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the scheduler goes while
        // every probe it may still point at is alive.
        scheduler->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Dropping the engine after the scheduler: its entries report their handlers there.
        ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    }

    struct Deleter {
        void operator()(Probe* p) const { p->release(); }
    };
    Scheduler* scheduler = new Scheduler();
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<Probe, Deleter>> probes;
};

// Expected order: the system priority before all others, then lower priorities first (-7, -1, 0,
// 1, 5). Equal priorities run in scheduling order, so n1a comes before n1b and z1 before z2.
TEST_F(SchedulerTest, PerFrameCallbacksRunByPriorityThenSchedulingOrder) {
    struct Item {
        const char* name;
        int priority;
    };
    const Item items[] = {{"p5", 5},  {"z1", 0},  {"n1a", -1}, {"sys", Scheduler::PRIORITY_SYSTEM},
                          {"z2", 0},  {"p1", 1},  {"n1b", -1}, {"n7", -7}};
    for (const Item& item : items) {
        scheduler->scheduleUpdate(make(item.name), item.priority, false);
    }
    step(1, 0.5f);
    EXPECT_EQ(journal, (std::vector<std::string>{"sys", "n7", "n1a", "n1b", "z1", "z2", "p1", "p5"}));
}

// Frame one: a marks b, so b is skipped and removed after the timers, and t only starts its clock.
// Frame two: a finds nothing to remove and t fires. That gives a, a, t.tick.
TEST_F(SchedulerTest, UnscheduleDuringUpdateOnlyMarksAndRemovesAfterTimers) {
    Probe* a = make("a");
    Probe* b = make("b");
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 0, false);
    a->onUpdate = [&] { scheduler->unscheduleUpdate(b); };
    // A timer of the same update still sees b's entry: re-scheduling revives it.
    bool revive = false;
    Probe* t = make("t");
    t->onTick = [&] {
        if (revive) {
            // Priority 7 is ignored when the marked entry is revived: b stays in the zero list,
            // after a.
            scheduler->scheduleUpdate(b, 7, false);
        }
    };
    scheduler->schedule(static_cast<SEL_SCHEDULE>(&Probe::tick), t, 0.0f, false);

    step(2, 0.25f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "a", "t.tick"}));

    // Marked, then revived inside the same locked update: b keeps its place and runs again.
    journal.clear();
    bool once = true;
    a->onUpdate = [&] {
        if (once) {
            scheduler->unscheduleUpdate(b);
            once = false;
        }
    };
    scheduler->scheduleUpdate(b, 0, false);
    revive = true;
    // In the first step, a marks b and t's tick revives it, so b does not run that frame. In the
    // second step, a runs, then b, then t.
    step(1, 0.25f);
    step(1, 0.25f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "t.tick", "a", "b", "t.tick"}));
}

// The cases show the rule: the walk holds the entry after the running one. A newcomer inserted
// before that entry is skipped this update, and one inserted after it is reached. Appending while
// the last entry runs is not reached.
TEST_F(SchedulerTest, SchedulingInsideACallbackRunsOnlyWhenLandingAfterTheNextEntry) {
    struct Case {
        const char* label;
        std::vector<int> existing;  // priorities, in scheduling order
        size_t scheduler_index;     // which existing entry schedules the newcomer
        int newPriority;
        bool runsSameUpdate;
    };
    const Case cases[] = {
        {"positive from negative", {-1, 0}, 0, 3, true},
        {"zero list, appended while last runs", {0, 0}, 1, 0, false},
        {"zero list, appended while first runs", {0, 0}, 0, 0, true},
        {"negative, lands after next", {-5, -3}, 0, -1, true},
        {"negative, lands before next", {-5, -3}, 0, -4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        journal.clear();
        // Resets entries between cases, while the earlier cases' probes stay owned by the fixture.
        scheduler->unscheduleAll();
        std::vector<Probe*> existing;
        for (size_t i = 0; i < c.existing.size(); ++i) {
            existing.push_back(make("e" + std::to_string(i)));
            scheduler->scheduleUpdate(existing.back(), c.existing[i], false);
        }
        Probe* newcomer = make("new");
        int priority = c.newPriority;
        existing[c.scheduler_index]->onUpdate = [&, newcomer, priority] {
            scheduler->scheduleUpdate(newcomer, priority, false);
        };
        step(1, 0.25f);
        // For example, with {-5, -3} and -4 the newcomer lands between e0 and e1, before the held
        // entry e1, so ran is false.
        bool ran = std::find(journal.begin(), journal.end(), "new") != journal.end();
        EXPECT_EQ(ran, c.runsSameUpdate);
        // Clearing the hook keeps the second step from scheduling again, so that step only checks
        // that the newcomer runs from the next update on.
        existing[c.scheduler_index]->onUpdate = nullptr;
        journal.clear();
        step(1, 0.25f);
        EXPECT_NE(std::find(journal.begin(), journal.end(), "new"), journal.end());
    }
}

// Re-scheduling at the same priority keeps the old callback: the journal shows "a", never
// "replacement". The paused flag does take effect.
TEST_F(SchedulerTest, ReschedulingWithTheHeadPriorityKeepsTheOldEntry) {
    Probe* a = make("a");
    Probe* b = make("b");
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 0, false);
    // Same priority as the head: stays in place, only the paused flag changes.
    scheduler->schedulePerFrame([&](float) { journal.push_back("replacement"); }, a, 0, true);
    step(1, 0.25f);
    EXPECT_EQ(journal, (std::vector<std::string>{"b"}));
    scheduler->schedulePerFrame([&](float) { journal.push_back("replacement"); }, a, 0, false);
    journal.clear();
    step(1, 0.25f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b"}));

    // Another priority outside an update: moved, with the new callback.
    scheduler->schedulePerFrame([&](float) { journal.push_back("moved"); }, a, 2, false);
    journal.clear();
    step(1, 0.25f);
    // At priority 2 the entry moves to the positive list, after b, and carries the new callback.
    EXPECT_EQ(journal, (std::vector<std::string>{"b", "moved"}));
}

TEST_F(SchedulerTest, IntervalTimersFireByIntervalRepeatAndDelay) {
    struct Case {
        const char* label;
        float interval;
        unsigned int repeat;
        float delay;
        std::vector<float> deltas;
        std::vector<float> expectedElapsed;  // values the selector receives
    };
    const unsigned int forever = Scheduler::REPEAT_FOREVER;
    const Case cases[] = {
        {"interval 0 fires every update after the first", 0.0f, forever, 0.0f,
         {0.25f, 0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}},
        {"first step adds no delta", 1.0f, forever, 0.0f, {0.5f, 0.5f, 0.5f, 0.5f}, {1.0f}},
        {"elapsed since last firing, not the delta", 0.5f, forever, 0.0f,
         {0.125f, 0.375f, 0.375f, 0.375f}, {0.75f}},
        {"repeat 2 fires three times", 0.25f, 2, 0.0f,
         {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}},
        {"repeat 0 with a delay fires once after the delay", 1.0f, 0, 0.5f,
         {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {0.5f}},
        {"overshoot after the delay carries over", 1.0f, 1, 0.5f,
         {0.0f, 0.75f, 0.5f, 0.5f, 0.5f}, {0.75f, 1.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Probe* p = make("p");
        // The six-argument overload takes interval, repeat, delay, then paused. A repeat of n
        // gives n + 1 firings, as the repeat 2 case's three firings show.
        scheduler->schedule(static_cast<SEL_SCHEDULE>(&Probe::tick), p, c.interval, c.repeat, c.delay, false);
        for (float dt : c.deltas) {
            step(1, dt);
        }
        ASSERT_EQ(p->ticks.size(), c.expectedElapsed.size());
        for (size_t i = 0; i < p->ticks.size(); ++i) {
            EXPECT_FLOAT_EQ(p->ticks[i], c.expectedElapsed[i]) << "firing " << i;
        }
        scheduler->unscheduleAllForTarget(p);
    }
}

// After two steps elapsed is 0.25, and the second call makes the interval 0.25. The third step
// reaches 0.5 and fires with 0.5. Repeat 0 is kept, so nothing fires after that. Had the delay of
// 3 applied, nothing would have fired at all.
TEST_F(SchedulerTest, SchedulingAnExistingSelectorOnlyChangesTheInterval) {
    Probe* p = make("p");
    auto tick = static_cast<SEL_SCHEDULE>(&Probe::tick);
    scheduler->schedule(tick, p, 0.5f, 0, 0.0f, false);
    step(2, 0.25f);  // start + 0.25
    // Repeat and elapsed stay; only the interval is new.
    scheduler->schedule(tick, p, 0.25f, Scheduler::REPEAT_FOREVER, 3.0f, false);
    step(3, 0.25f);
    EXPECT_EQ(p->ticks, (std::vector<float>{0.5f}));
}

TEST_F(SchedulerTest, TimerRemovingItselfFinishesItsStepAndTheNextTimerStillRuns) {
    Probe* p = make("p");
    auto tick = static_cast<SEL_SCHEDULE>(&Probe::tick);
    auto tock = static_cast<SEL_SCHEDULE>(&Probe::tock);
    scheduler->schedule(tick, p, 0.0f, false);
    scheduler->schedule(tock, p, 0.0f, false);
    p->onTick = [&] { scheduler->unschedule(tick, p); };
    step(3, 0.25f);
    // Tick removes itself during the second step, yet tock, after it, still fires that step and
    // the next.
    EXPECT_EQ(journal, (std::vector<std::string>{"p.tick", "p.tock", "p.tock"}));

    // Removing every timer of the running target from inside its own timer.
    journal.clear();
    // The new tick timer goes after tock and only starts its clock in the next step. In the second
    // step tock fires, then tick, which removes both.
    scheduler->schedule(tick, p, 0.0f, false);
    p->onTick = [&] { scheduler->unscheduleAllForTarget(p); };
    step(3, 0.25f);
    EXPECT_EQ(journal, (std::vector<std::string>{"p.tock", "p.tock", "p.tick"}));
    EXPECT_FALSE(scheduler->isScheduled(tock, p));
}

// Scale 0.5 turns each 0.5 delta into 0.25. The per-frame entry sees it directly. The timer and
// the script entry fire in the second step, after their clocks start, and receive 0.25.
TEST_F(SchedulerTest, TimeScaleScalesEveryKindOfDelta) {
    auto* engine = new test::RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Probe* frame = make("frame");
    Probe* timer = make("timer");
    scheduler->scheduleUpdate(frame, 0, false);
    scheduler->schedule(static_cast<SEL_SCHEDULE>(&Probe::tick), timer, 0.0f, false);
    scheduler->scheduleScriptFunc(42, 0.0f, false);
    scheduler->setTimeScale(0.5f);
    step(2, 0.5f);
    EXPECT_FLOAT_EQ(frame->lastDelta, 0.25f);
    EXPECT_EQ(timer->ticks, (std::vector<float>{0.25f}));
    ASSERT_EQ(engine->scheduleEvents.size(), 1u);
    EXPECT_EQ(engine->scheduleEvents[0].handler, 42);
    EXPECT_FLOAT_EQ(engine->scheduleEvents[0].elapse, 0.25f);
    EXPECT_EQ(engine->scheduleEvents[0].node, nullptr);
}

TEST_F(SchedulerTest, PauseAndResumeTargetCoverFramesAndTimersButNotScriptEntries) {
    auto* engine = new test::RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Probe* p = make("p");
    scheduler->scheduleUpdate(p, 0, false);
    scheduler->schedule(static_cast<SEL_SCHEDULE>(&Probe::tick), p, 0.0f, false);
    scheduler->scheduleScriptFunc(7, 0.0f, false);
    step(1, 0.25f);
    scheduler->pauseTarget(p);
    EXPECT_TRUE(scheduler->isTargetPaused(p));
    journal.clear();
    step(2, 0.25f);
    EXPECT_TRUE(journal.empty());
    // The script entry fires in both paused steps: pauseTarget leaves script entries running.
    EXPECT_EQ(engine->scheduleEvents.size(), 2u);
    scheduler->resumeTarget(p);
    step(1, 0.25f);
    EXPECT_EQ(journal, (std::vector<std::string>{"p", "p.tick"}));

    // A target first seen paused keeps its timer element paused for later timers.
    Probe* q = make("q");
    // Scheduling the first timer paused marks q's timer element paused, so the unpaused tock added
    // after it never fires.
    scheduler->schedule(static_cast<SEL_SCHEDULE>(&Probe::tick), q, 0.0f, true);
    scheduler->schedule(static_cast<SEL_SCHEDULE>(&Probe::tock), q, 0.0f, false);
    journal.clear();
    step(2, 0.25f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "q.tock"), 0);
}

// An engine whose schedule events run a test hook (a stand-in for a script callback).
class HookedEngine : public test::RecordingScriptEngine {
public:
    // Runs after the base records the event, receiving each schedule event's handler, so a test
    // can act from inside a script callback.
    std::function<void(int handler)> onSchedule;
    int sendEvent(ScriptEvent* evt) override {
        int result = RecordingScriptEngine::sendEvent(evt);
        if (evt && evt->type == kScheduleEvent && onSchedule) {
            onSchedule(static_cast<ScheduleScriptData*>(evt->data)->handler);
        }
        return result;
    }
};

TEST_F(SchedulerTest, ScriptEntriesRunLastToFirstAndAreErasedAtTheNextUpdate) {
    auto* engine = new HookedEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    unsigned int first = scheduler->scheduleScriptFunc(1, 0.0f, false);
    unsigned int second = scheduler->scheduleScriptFunc(2, 0.0f, false);
    scheduler->scheduleScriptFunc(3, 0.0f, true);
    EXPECT_EQ(second, first + 1);

    // The first step starts the clocks. The second fires the unpaused entries last to first, 2
    // then 1, and skips the paused 3.
    step(2, 0.25f);
    ASSERT_EQ(engine->scheduleEvents.size(), 2u);
    EXPECT_EQ(engine->scheduleEvents[0].handler, 2);
    EXPECT_EQ(engine->scheduleEvents[1].handler, 1);

    // An unknown id is ignored. A known id is only marked, so the count stays 3 and no handler is
    // removed yet.
    scheduler->unscheduleScriptEntry(999999);
    scheduler->unscheduleScriptEntry(first);
    EXPECT_EQ(scheduler->getScriptEntryCount(), 3u);
    EXPECT_TRUE(engine->removedHandlers.empty());
    engine->scheduleEvents.clear();
    // The next update erases the marked entry first, reporting handler 1 to the engine, then fires
    // only 2.
    step(1, 0.25f);
    EXPECT_EQ(scheduler->getScriptEntryCount(), 2u);
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{1});
    ASSERT_EQ(engine->scheduleEvents.size(), 1u);
    EXPECT_EQ(engine->scheduleEvents[0].handler, 2);
}

TEST_F(SchedulerTest, ScriptCallbacksRunUnlockedAndMayClearEverything) {
    auto* engine = new HookedEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Probe* p = make("p");
    scheduler->scheduleUpdate(p, 0, false);
    scheduler->scheduleScriptFunc(5, 0.0f, false);
    scheduler->scheduleScriptFunc(6, 0.0f, false);
    // The update is no longer locked: the per-frame entry goes at once, so the
    // new callback replaces it (a locked update would revive the old one).
    bool replaced = false;
    // Entries fire last to first, so handler 6 runs before 5 in the second step. The flag makes
    // the swap happen once.
    engine->onSchedule = [&](int handler) {
        if (handler == 6 && !replaced) {
            scheduler->unscheduleUpdate(p);
            scheduler->schedulePerFrame([&](float) { journal.push_back("fresh"); }, p, 0, false);
            replaced = true;
        }
    };
    step(2, 0.25f);
    journal.clear();
    step(1, 0.25f);
    EXPECT_EQ(journal, std::vector<std::string>{"fresh"});

    // Clearing every script entry from a script callback ends the walk safely.
    engine->onSchedule = [&](int) { scheduler->unscheduleAll(); };
    engine->scheduleEvents.clear();
    step(1, 0.25f);
    // Only 6 fires: its unscheduleAll removes 5 before its turn, and both handlers are reported.
    EXPECT_EQ(engine->scheduleEvents.size(), 1u);
    EXPECT_EQ(scheduler->getScriptEntryCount(), 0u);
    EXPECT_EQ(engine->removedHandlers.size(), 2u);
}

TEST_F(SchedulerTest, FunctionsPostedFromThreadsRunAtTheEndInPostingOrder) {
    auto* engine = new HookedEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    scheduler->scheduleScriptFunc(9, 0.0f, false);
    step(1, 0.25f);  // the script timer starts its clock
    engine->onSchedule = [&](int) { journal.push_back("script"); };

    // The worker is joined before the step, so all three functions are queued when the update
    // begins.
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            scheduler->performFunctionInKilnThread([&, i] {
                journal.push_back("posted" + std::to_string(i));
                if (i == 0) {
                    // Posted while the queue is being run, it waits for the next update.
                    scheduler->performFunctionInKilnThread([&] { journal.push_back("later"); });
                }
            });
        }
    });
    worker.join();
    step(1, 0.25f);
    EXPECT_EQ(journal, (std::vector<std::string>{"script", "posted0", "posted1", "posted2"}));
    journal.clear();
    step(1, 0.25f);
    EXPECT_EQ(journal, (std::vector<std::string>{"script", "later"}));
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerPrioritiesOnly) {
    auto* engine = new test::RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Probe* sys = make("sys");
    Probe* low = make("low");
    Probe* zero = make("zero");
    Probe* high = make("high");
    Probe* timed = make("timed");
    scheduler->scheduleUpdate(sys, Scheduler::PRIORITY_SYSTEM, false);
    scheduler->scheduleUpdate(low, -10, false);
    scheduler->scheduleUpdate(zero, 0, false);
    scheduler->scheduleUpdate(high, 10, false);
    scheduler->scheduleUpdate(timed, -20, false);
    scheduler->schedule(static_cast<SEL_SCHEDULE>(&Probe::tick), timed, 0.0f, false);
    scheduler->scheduleScriptFunc(11, 0.0f, false);

    // With -5 as the limit, zero and high go, while low at -10 and the system entry stay.
    scheduler->unscheduleAllWithMinPriority(-5);
    step(1, 0.25f);
    // The timer target loses its per-frame entry too, whatever its priority.
    EXPECT_EQ(journal, (std::vector<std::string>{"sys", "low"}));
    EXPECT_EQ(scheduler->getScriptEntryCount(), 0u);
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{11});

    scheduler->unscheduleAll();
    journal.clear();
    step(1, 0.25f);
    // unscheduleAll also removes the system-priority entry.
    EXPECT_TRUE(journal.empty());
}

// Key "a" changes to interval 0, so it fires in steps two and three, giving 2. At interval 0.5 it
// would fire only on step three, giving 1. The kept first callback is why a stays below 100.
TEST_F(SchedulerTest, ATargetHoldsOneTimerPerSelectorAndPerKey) {
    Probe* p = make("p");
    auto tick = static_cast<SEL_SCHEDULE>(&Probe::tick);
    auto tock = static_cast<SEL_SCHEDULE>(&Probe::tock);
    int a = 0;
    int b = 0;
    scheduler->schedule([&](float) { ++a; }, p, 0.5f, false, "a");
    // The same key again: only the interval changes, the first callback stays.
    scheduler->schedule([&](float) { a += 100; }, p, 0.0f, false, "a");
    scheduler->schedule([&](float) { ++b; }, p, 0.0f, false, "b");
    scheduler->schedule(tick, p, 0.0f, false);
    EXPECT_TRUE(scheduler->isScheduled("a", p));
    EXPECT_TRUE(scheduler->isScheduled("b", p));
    EXPECT_TRUE(scheduler->isScheduled(tick, p));
    EXPECT_FALSE(scheduler->isScheduled(tock, p));
    step(3, 0.25f);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(p->ticks.size(), 2u);

    // Each removal takes its own timer only; unknown ones change nothing.
    scheduler->unschedule("a", p);
    scheduler->unschedule("none", p);
    scheduler->unschedule(tock, p);
    scheduler->unschedule("", p);
    // A null target, an empty key, an unknown key or an unscheduled selector match nothing.
    scheduler->unschedule(tick, nullptr);
    EXPECT_FALSE(scheduler->isScheduled("a", p));
    EXPECT_TRUE(scheduler->isScheduled("b", p));
    EXPECT_TRUE(scheduler->isScheduled(tick, p));
    scheduler->unschedule(tick, p);
    EXPECT_FALSE(scheduler->isScheduled(tick, p));
    EXPECT_TRUE(scheduler->isScheduled("b", p));
    scheduler->unschedule("b", p);
    EXPECT_FALSE(scheduler->isScheduled("b", p));
    step(2, 0.25f);
    EXPECT_EQ(a + b, 4);
    EXPECT_EQ(p->ticks.size(), 2u);
}

TEST_F(SchedulerTest, KeyedCallbackTimers) {
    Probe* p = make("p");
    int fired = 0;
    scheduler->schedule([&](float) { ++fired; }, p, 0.0f, 1, 0.0f, false, "twice");
    EXPECT_TRUE(scheduler->isScheduled("twice", p));
    EXPECT_FALSE(scheduler->isScheduled("other", p));
    step(5, 0.25f);
    // The clock starts on step one and the timer fires on steps two and three, which is two
    // firings for repeat 1. It is then removed.
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(scheduler->isScheduled("twice", p));

    // Selector timers carry no key.
    scheduler->schedule(static_cast<SEL_SCHEDULE>(&Probe::tick), p, 0.0f, false);
    EXPECT_FALSE(scheduler->isScheduled("", p));
}

}  // namespace
}  // namespace kiln
