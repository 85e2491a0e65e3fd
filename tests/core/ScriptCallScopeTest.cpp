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

// Work asked to run after the drain: a cache purged inside a script call
// looking again at what the waiting objects held.
struct Purger {
    Names* log;
    std::string name;
    bool askAgain = false;
    static void run(void* self) {
        auto* purger = static_cast<Purger*>(self);
        purger->log->push_back(purger->name);
        if (purger->askAgain) {
            // A script that a destructor calls asks again from inside the run.
            ScriptCallScope scope;
            ScriptCallScope::runAfterDrain(self, &Purger::run, 0);
        }
    }
};

TEST(ScriptCallScopeTest, WorkAfterTheDrainRunsOnceInOrderWhenTheWaitingObjectsAreGone) {
    Names log;
    Purger textures{&log, "textures"};
    Purger frames{&log, "frames"};
    Purger gone{&log, "ended cache"};
    auto* sprite = new TrackedRef(&log, "sprite");
    {
        ScriptCallScope scope;
        sprite->release();
        // Asked in any order and more than once: one run each, holders first.
        ScriptCallScope::runAfterDrain(&textures, &Purger::run, 1);
        ScriptCallScope::runAfterDrain(&gone, &Purger::run, 0);
        ScriptCallScope::runAfterDrain(&frames, &Purger::run, 0);
        ScriptCallScope::runAfterDrain(&textures, &Purger::run, 1);
        // Nothing runs while a script call does.
        EXPECT_EQ(ScriptCallScope::drain(), 0u);
    }
    ScriptCallScope::cancelAfterDrain(&gone);  // its owner ended before the frame's end
    EXPECT_EQ(ScriptCallScope::afterDrainCount(), 2u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ScriptCallScope::drain(), 1u);
    EXPECT_EQ(log, (Names{"sprite", "frames", "textures"}));
    // Once: the next frames' drains run nothing.
    EXPECT_EQ(ScriptCallScope::afterDrainCount(), 0u);
    ScriptCallScope::drain();
    EXPECT_EQ(log.size(), 3u);

    // Asked again while it runs: waits for the next drain, no loop.
    log.clear();
    frames.askAgain = true;
    {
        ScriptCallScope scope;
        ScriptCallScope::runAfterDrain(&frames, &Purger::run, 0);
    }
    ScriptCallScope::drain();
    EXPECT_EQ(log, (Names{"frames"}));
    EXPECT_EQ(ScriptCallScope::afterDrainCount(), 1u);
    frames.askAgain = false;
    ScriptCallScope::drain();
    EXPECT_EQ(log, (Names{"frames", "frames"}));
    EXPECT_EQ(ScriptCallScope::afterDrainCount(), 0u);
}

} // namespace
} // namespace kiln
