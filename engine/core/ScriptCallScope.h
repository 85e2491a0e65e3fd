#pragma once

#include <cstddef>

namespace kiln {

class Ref;

// Marks a call out to a script on this thread. While one runs, an object whose
// last reference goes is not deleted but kept until the frame ends (drain).
//
// A script handler may remove or release the object that called it, its parent
// or its whole scene; the native method that sent the event then goes on with
// itself (ends its editing, scrolls its children, finishes its update). Keeping
// every such free until the frame's end, when no engine method is on the stack,
// makes that safe for every sender at once instead of a guard per call site.
class ScriptCallScope {
public:
    ScriptCallScope();
    ~ScriptCallScope();
    ScriptCallScope(const ScriptCallScope&) = delete;
    ScriptCallScope& operator=(const ScriptCallScope&) = delete;

    // True while a script call runs on this thread: inside a scope, or while
    // the script host says script code is running (see setRunningProbe).
    static bool active();

    // The script host's own answer to "is script code running on this thread
    // now": how many script or native functions its state is running (0 for
    // none). Script code also runs where no scope was opened: a finalizer
    // that the collector runs while engine code pushes a call's arguments,
    // looks up a handler or touches the script state any other way; what it
    // frees must wait like the rest. One host per thread; null removes it.
    using RunningProbe = int (*)(void* host);
    static void setRunningProbe(RunningProbe probe, void* host);
    // The probe of this thread and the host it asks (null when none).
    static RunningProbe runningProbe();
    static void* runningProbeHost();

    // Keeps an unreferenced object for the next drain (called by Ref::release).
    static void deferFree(Ref* object);
    // Drops a kept object that was deleted some other way.
    static void forget(Ref* object);

    // Deletes the kept objects that are still unreferenced (one taken back
    // since is left alone) and returns how many. Does nothing while a script
    // call runs: the callers of that script may still be using them.
    static std::size_t drain();
    // How many objects are waiting.
    static std::size_t pending();

    // Work that runs once, right after the next drain has freed what waited,
    // outside any script call. A cache purged inside a script call keeps
    // what the waiting objects still hold; it asks here to look at those
    // entries again once they are gone (see TextureCache::removeUnusedTextures).
    // Asking again for the same owner and work keeps one entry. Entries run by
    // `order`, lower first: caches whose entries hold others' resources (sprite
    // frames hold textures) before the caches of those resources. Work asked
    // for while the entries run (by a script a destructor calls) waits for the
    // drain after.
    using AfterDrainWork = void (*)(void* owner);
    static void runAfterDrain(void* owner, AfterDrainWork work, int order);
    // Drops the owner's entries (its destructor calls this).
    static void cancelAfterDrain(void* owner);
    // How many entries wait for the next drain.
    static std::size_t afterDrainCount();

private:
    // Deletes the waiting objects that are still unreferenced.
    static std::size_t freeDeferred();
};

} // namespace kiln
