/*
 * Tests Ref counting and the autorelease pool with Tracked objects that log their names when
 * destroyed, so the order of destruction can be checked. It covers counts and consecutive IDs, and
 * ID uniqueness across threads. It also covers one release per pool entry in insertion order,
 * rebuilding the pool manager after destroyInstance, objects autoreleased while a pool clears, and
 * which freed objects notify the script engine.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <thread>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Ref.h"
#include "support/RecordingScriptEngine.h"

namespace kiln {
namespace {

// Records the order in which objects are destroyed.
struct Tracked : Ref {
    Tracked(std::vector<std::string>* log, std::string name) : _log(log), _name(std::move(name)) {}
    ~Tracked() override { _log->push_back(_name); }
    std::vector<std::string>* _log;
    std::string _name;
};

TEST(RefTest, CountsAndIdsIncrease) {
    std::vector<std::string> log;
    auto* a = new Tracked(&log, "a");
    auto* b = new Tracked(&log, "b");
    EXPECT_EQ(1u, a->getReferenceCount());
    // Objects made one after another get consecutive IDs, and start with no Lua ID and no script
    // object.
    EXPECT_EQ(a->_ID + 1, b->_ID);
    EXPECT_EQ(0, a->_luaID);
    EXPECT_EQ(nullptr, a->_scriptObject);
    a->retain();
    EXPECT_EQ(2u, a->getReferenceCount());
    a->release();
    a->release();
    b->release();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), log);
}

TEST(RefTest, IdsAreUniqueAcrossThreads) {
    constexpr int kPerThread = 2000;
    std::vector<std::vector<unsigned>> ids(4);
    std::vector<std::thread> threads;
    for (auto& v : ids) {
        threads.emplace_back([&v] {
            std::vector<std::string> log;
            for (int i = 0; i < kPerThread; ++i) {
                auto* r = new Tracked(&log, "");
                v.push_back(r->_ID);
                r->release();
            }
        });
    }
    for (auto& t : threads) t.join();
    std::vector<unsigned> all;
    for (auto& v : ids) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    // Once sorted, any duplicate ID would show as two equal neighbours.
    EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end()));
}

TEST(AutoreleasePoolTest, ClearReleasesOncePerEntryInInsertionOrder) {
    std::vector<std::string> log;
    auto* a = new Tracked(&log, "a");
    auto* b = new Tracked(&log, "b");
    auto* kept = new Tracked(&log, "kept");
    auto* twice = new Tracked(&log, "twice");
    a->autorelease();
    b->autorelease();
    kept->autorelease();
    // kept is retained after its autorelease, so the single release from clear leaves it alive at
    // count 1.
    kept->retain();
    twice->retain();
    // twice is retained once and entered twice, so clear releases it two times and it is freed.
    twice->autorelease();
    twice->autorelease();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "twice"}), log);
    EXPECT_EQ(1u, kept->getReferenceCount());
    kept->release();
}

TEST(AutoreleasePoolTest, FirstPoolNameAndRebuildAfterDestroy) {
    EXPECT_EQ("kiln autorelease pool", PoolManager::getInstance()->getCurrentPool()->getName());
    std::vector<std::string> log;
    (new Tracked(&log, "x"))->autorelease();
    // destroyInstance releases objects still waiting in the pool, freeing x.
    PoolManager::destroyInstance();
    EXPECT_EQ((std::vector<std::string>{"x"}), log);
    // getInstance after destroy builds a new manager with an empty pool under the same name.
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    EXPECT_EQ("kiln autorelease pool", pool->getName());
    EXPECT_EQ(0u, pool->size());
}

TEST(AutoreleasePoolTest, ObjectAutoreleasedDuringClearIsKeptForNextClear) {
    std::vector<std::string> log;
    struct Chain : Tracked {
        using Tracked::Tracked;
        Ref* next = nullptr;
        // Autoreleases next from inside the destructor, which runs while the pool is clearing.
        ~Chain() override { if (next) next->autorelease(); }
    };
    auto* first = new Chain(&log, "first");
    first->next = new Tracked(&log, "second");
    first->autorelease();
    auto* pool = PoolManager::getInstance()->getCurrentPool();
    pool->clear();
    // second joined the pool during the clear, so only the next clear releases it.
    EXPECT_EQ((std::vector<std::string>{"first"}), log);
    pool->clear();
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), log);
}

TEST(RefTest, OnlyObjectsScriptsWereGivenAskForTheScriptEngineWhenTheyGo) {
    // Workers make and drop objects while the main thread may be removing
    // the engine: an object no script ever saw must not look for it at all.
    struct Case {
        const char* label;
        int scriptType;
        int luaID;
        bool scriptObject;
        bool told;
    };
    // The engine is told only about objects with a nonzero Lua ID or a script object set, whatever
    // its script type.
    const Case cases[] = {
        {"plain, Lua", kScriptTypeLua, 0, false, false},
        {"handed to Lua", kScriptTypeLua, 7, false, true},
        {"plain, the second kind", kScriptTypeJavascript, 0, false, false},
        {"bound by the second kind", kScriptTypeJavascript, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto* engine = new test::RecordingScriptEngine();
        engine->scriptType = c.scriptType;
        // Installed for this case only, since destroyInstance removes it before the next case.
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        std::vector<std::string> log;
        int proxy = 0;
        auto* object = new Tracked(&log, "object");
        object->_luaID = c.luaID;
        object->_scriptObject = c.scriptObject ? &proxy : nullptr;
        object->release();
        EXPECT_EQ(log, std::vector<std::string>{"object"});
        if (c.told) {
            EXPECT_EQ(engine->removedObjects, std::vector<Ref*>{object});
        } else {
            EXPECT_EQ(engine->calls.load(), 0);
        }
        ScriptEngineManager::destroyInstance();
    }
    // Without an engine nothing is called.
    std::vector<std::string> log;
    // After destroyInstance no engine is installed, so even an object with a Lua ID simply frees
    // itself.
    auto* later = new Tracked(&log, "later");
    later->_luaID = 5;
    later->release();
    EXPECT_EQ(log, std::vector<std::string>{"later"});
}

} // namespace
} // namespace kiln
