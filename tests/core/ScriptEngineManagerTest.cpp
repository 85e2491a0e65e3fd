/*
 * Checks the ScriptEngineManager singleton. It owns the engine set on it and deletes that engine
 * when replaced or when the manager is destroyed. It forwards node events to the engine and skips
 * JavaScript node events while the engine reports a call from script. It gives every racing thread
 * the same first instance. TearDown sets no engine, so one test's engine does not reach the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/ScriptEngineManager.h"
#include "support/RecordingScriptEngine.h"

namespace kiln {
namespace {

struct ScriptEngineManagerTest : ::testing::Test {
    void TearDown() override { ScriptEngineManager::getInstance()->setScriptEngine(nullptr); }
};

TEST_F(ScriptEngineManagerTest, SettingAnEngineOwnsItAndReplacingDeletesTheOldOne) {
    int destroyed = 0;
    auto* first = new test::RecordingScriptEngine();
    first->destroyedCounter = &destroyed;
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    manager->setScriptEngine(first);
    // A repeated set of the held engine must not delete it, since the manager goes on returning
    // it.
    manager->setScriptEngine(first);  // the same engine: kept
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(manager->getScriptEngine(), first);

    auto* second = new test::RecordingScriptEngine();
    second->destroyedCounter = &destroyed;
    manager->setScriptEngine(second);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(manager->getScriptEngine(), second);

    // Destroying the manager deletes its engine; a new manager starts empty.
    ScriptEngineManager::destroyInstance();
    // destroyInstance deleted second, the only engine still held, taking the count to 2.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
}

TEST_F(ScriptEngineManagerTest, NodeEventsCarryTheNodeAndActionCode) {
    auto* engine = new test::RecordingScriptEngine();
    engine->sendEventResult = 5;
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    int node = 0;
    // The return value is the engine's sendEvent result, here the 5 set above.
    EXPECT_EQ(ScriptEngineManager::sendNodeEventToLua(&node, kNodeOnExit), 5);
    ASSERT_EQ(engine->nodeEvents.size(), 1u);
    EXPECT_EQ(engine->nodeEvents[0].node, &node);
    EXPECT_EQ(engine->nodeEvents[0].action, kNodeOnExit);
    EXPECT_EQ(engine->eventKinds, std::vector<int>{kNodeEvent});
}

TEST_F(ScriptEngineManagerTest, CalledFromScriptSuppressesTheOtherEngineKindsEvents) {
    struct Case {
        bool extended;
        bool calledFromScript;
        int sendResult;
        bool expectedAnswer;
        size_t expectedEvents;
        bool expectedFlagAfter;
    };
    // When the engine reports a call from script, no event is sent and the answer is false, and
    // only the plain form then clears the flag. Otherwise one event goes out and the answer
    // follows the result: 1 gives true, 0 gives false.
    const Case cases[] = {
        {false, true, 1, false, 0, false},  // the plain form clears the flag
        {true, true, 1, false, 0, true},    // the extended form leaves it set
        {false, false, 1, true, 1, false},
        {true, false, 0, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "extended " << c.extended << " fromScript " << c.calledFromScript);
        auto* engine = new test::RecordingScriptEngine();
        engine->scriptType = kScriptTypeJavascript;
        engine->calledFromScript = c.calledFromScript;
        engine->sendEventResult = c.sendResult;
        // Each case installs a new engine, so the previous case's engine is deleted.
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        int node = 0;
        bool answer = c.extended ? ScriptEngineManager::sendNodeEventToJSExtended(&node, kNodeOnEnter)
                                 : ScriptEngineManager::sendNodeEventToJS(&node, kNodeOnEnter);
        EXPECT_EQ(answer, c.expectedAnswer);
        EXPECT_EQ(engine->nodeEvents.size(), c.expectedEvents);
        EXPECT_EQ(engine->calledFromScript, c.expectedFlagAfter);
    }
}

TEST(ScriptEngineManagerThreadsTest, ThreadsRacingForTheFirstInstanceShareOne) {
    // Objects die on worker threads too, and each death asks for the manager.
    for (int round = 0; round < 20; ++round) {
        // Destroying first makes every round race on creating a new instance.
        ScriptEngineManager::destroyInstance();
        constexpr int kThreads = 8;
        std::vector<ScriptEngineManager*> seen(kThreads, nullptr);
        std::atomic<int> waiting{kThreads};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                // Each thread counts itself in, then spins until all have, so the getInstance
                // calls start as close together as possible.
                --waiting;
                while (waiting.load() > 0) {
                }
                seen[i] = ScriptEngineManager::getInstance();
            });
        }
        for (auto& t : threads) {
            t.join();
        }
        // Called after the joins, this returns the instance the threads settled on, and each
        // thread must have seen that same one.
        ScriptEngineManager* shared = ScriptEngineManager::getInstance();
        ASSERT_NE(shared, nullptr);
        for (int i = 0; i < kThreads; ++i) {
            ASSERT_EQ(seen[i], shared) << "round " << round << ", thread " << i;
        }
    }
}

}  // namespace
}  // namespace kiln
