#include "core/ScriptCallScope.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/TrackedRef.h"

namespace kiln {
namespace {

using testing::TrackedRef;
using Names = std::vector<std::string>;

TEST(ScriptCallScopeTest, AnObjectFreedDuringAScriptCallLivesUntilTheDrain) {
    Names destroyed;
    auto* sender = new TrackedRef(&destroyed, "sender");
    auto* parent = new TrackedRef(&destroyed, "parent");
    {
        ScriptCallScope outer;
        {
            ScriptCallScope handler;  // a handler called from inside another script call
            sender->release();
            parent->release();
        }
        // Still inside a script call: the drain must wait for the outermost.
        EXPECT_EQ(ScriptCallScope::drain(), 0u);
        EXPECT_TRUE(destroyed.empty());
    }
    // Back in the engine, the sender's method may still use both.
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(ScriptCallScope::pending(), 2u);
    EXPECT_EQ(ScriptCallScope::drain(), 2u);
    EXPECT_EQ(destroyed, (Names{"sender", "parent"}));
    EXPECT_EQ(ScriptCallScope::pending(), 0u);
}

TEST(ScriptCallScopeTest, TakenBackReleasedAgainOrDeletedWhileWaiting) {
    Names destroyed;
    auto* kept = new TrackedRef(&destroyed, "kept");
    auto* again = new TrackedRef(&destroyed, "again");
    auto* direct = new TrackedRef(&destroyed, "direct");
    {
        ScriptCallScope scope;
        kept->release();
        again->release();
        direct->release();
        kept->retain();   // taken back: a new parent holds it
        again->retain();  // taken back and let go again, twice
        again->release();
        again->retain();
        again->release();
    }
    // Let go again outside a script call: it is already waiting, so only the drain frees it.
    again->retain();
    again->release();
    EXPECT_TRUE(destroyed.empty());
    delete direct;  // deleted some other way: the drain must not delete it again
    EXPECT_EQ(ScriptCallScope::drain(), 1u);
    EXPECT_EQ(destroyed, (Names{"direct", "again"}));
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();  // outside a script call: at once
    EXPECT_EQ(destroyed, (Names{"direct", "again", "kept"}));
}

TEST(ScriptCallScopeTest, OtherThreadsAndPlainEngineCodeFreeAtOnce) {
    Names destroyed;
    (new TrackedRef(&destroyed, "plain"))->release();
    EXPECT_EQ(destroyed, (Names{"plain"}));
    auto* worker = new TrackedRef(&destroyed, "worker");
    {
        ScriptCallScope scope;
        // A worker's release while the main thread runs a script is not the script's doing.
        std::thread([worker] { worker->release(); }).join();
        EXPECT_EQ(destroyed, (Names{"plain", "worker"}));
    }
    EXPECT_EQ(ScriptCallScope::pending(), 0u);
}

TEST(ScriptCallScopeTest, ADestructorThatFreesMoreDuringTheDrainFreesItInTheSameDrain) {
    Names destroyed;
    struct Owner : TrackedRef {
        Owner(Names* log, TrackedRef* held) : TrackedRef(log, "owner"), held(held) {}
        ~Owner() override {
            // Its own cleanup runs a script that lets go of what it held.
            ScriptCallScope scope;
            held->release();
        }
        TrackedRef* held;
    };
    auto* held = new TrackedRef(&destroyed, "held");
    auto* owner = new Owner(&destroyed, held);
    {
        ScriptCallScope scope;
        owner->release();
    }
    EXPECT_EQ(ScriptCallScope::drain(), 2u);
    EXPECT_EQ(destroyed, (Names{"owner", "held"}));
}

} // namespace
} // namespace kiln
