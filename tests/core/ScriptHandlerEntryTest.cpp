/*
 * Checks script handler entries. ScriptHandlerEntry and SchedulerScriptHandlerEntry draw ids from
 * one shared counter. Destroying an entry releases a nonzero handler to the engine. A scheduler
 * entry owns a script timer. Entries from create are freed by clearing the autorelease pool, which
 * TearDown does while the engine is still set.
 */
#include <gtest/gtest.h>

#include "core/AutoreleasePool.h"
#include "core/SchedulerScriptHandlerEntry.h"
#include "core/ScriptEngineManager.h"
#include "core/ScriptHandlerEntry.h"
#include "core/TimerScriptHandler.h"
#include "support/RecordingScriptEngine.h"

namespace kiln {
namespace {

struct ScriptHandlerEntryTest : ::testing::Test {
    void SetUp() override { ScriptEngineManager::getInstance()->setScriptEngine(engine); }
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    }
    // A new engine per test. SetUp hands it to the manager, which owns it from then on.
    test::RecordingScriptEngine* engine = new test::RecordingScriptEngine();
};

TEST_F(ScriptHandlerEntryTest, EntryIdsIncreaseByOneAndAreNeverReused) {
    ScriptHandlerEntry* a = ScriptHandlerEntry::create(10);
    // Both classes draw from one counter, so a, b and c take consecutive ids.
    ScriptHandlerEntry* b = SchedulerScriptHandlerEntry::create(11, 0.5f, false);
    ScriptHandlerEntry* c = ScriptHandlerEntry::create(12);
    EXPECT_GE(a->getEntryId(), 1);
    EXPECT_EQ(b->getEntryId(), a->getEntryId() + 1);
    EXPECT_EQ(c->getEntryId(), a->getEntryId() + 2);
    EXPECT_EQ(c->getHandler(), 12);
}

TEST_F(ScriptHandlerEntryTest, DestructionReleasesTheScriptHandlerUnlessItIsZero) {
    ScriptHandlerEntry::create(0);
    SchedulerScriptHandlerEntry::create(0, 1.0f, true);
    // The pool clear destroys both entries, and handler 0 is not reported to the engine.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(engine->removedHandlers.empty());

    ScriptHandlerEntry::create(21);
    SchedulerScriptHandlerEntry::create(22, 1.0f, true);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{21, 22}));

    // Without an engine, destruction calls nothing.
    ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    // The manager no longer holds the engine, so the pointer is cleared.
    engine = nullptr;
    ScriptHandlerEntry::create(23);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(ScriptHandlerEntryTest, SchedulerEntryOwnsAScriptTimerThatKeepsFiring) {
    SchedulerScriptHandlerEntry* entry = SchedulerScriptHandlerEntry::create(31, 0.25f, true);
    EXPECT_TRUE(entry->isPaused());
    EXPECT_FALSE(entry->isMarkedForDeletion());
    // Marking only sets the flag; the timer is still used below.
    entry->markedForDeletion();
    EXPECT_TRUE(entry->isMarkedForDeletion());

    TimerScriptHandler* timer = entry->getTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getScriptHandler(), 31);
    EXPECT_FLOAT_EQ(timer->getInterval(), 0.25f);
    // Repeat 0 without run-forever: cancel after each firing does nothing, so it goes on.
    for (int i = 0; i < 5; ++i) {
        // The first update only starts the clock, so five updates give four firings of 0.25 each.
        timer->update(0.25f);
    }
    ASSERT_EQ(engine->scheduleEvents.size(), 4u);
    for (const ScheduleScriptData& data : engine->scheduleEvents) {
        EXPECT_EQ(data.handler, 31);
        EXPECT_FLOAT_EQ(data.elapse, 0.25f);
        EXPECT_EQ(data.node, nullptr);
    }
}

}  // namespace
}  // namespace kiln
