#include "core/ScriptCallScope.h"

#include <algorithm>
#include <vector>

#include "core/Ref.h"

namespace kiln {

namespace {
// Scripts run on the main thread only; a worker's releases never wait.
thread_local int tScriptCallDepth = 0;
thread_local ScriptCallScope::RunningProbe tRunningProbe = nullptr;
thread_local void* tRunningProbeHost = nullptr;
// Touched only by the thread that has a script call running, and drained by it.
std::vector<Ref*>& deferred() {
    static std::vector<Ref*> objects;
    return objects;
}

struct AfterDrainEntry {
    void* owner;
    ScriptCallScope::AfterDrainWork work;
    int order;
};
// Asked for and not yet run; and the entries the current drain is running
// (an owner dying meanwhile is cleared there too).
std::vector<AfterDrainEntry>& afterDrain() {
    static std::vector<AfterDrainEntry> entries;
    return entries;
}
std::vector<AfterDrainEntry>& afterDrainRunning() {
    static std::vector<AfterDrainEntry> entries;
    return entries;
}

} // namespace

ScriptCallScope::ScriptCallScope() { ++tScriptCallDepth; }

ScriptCallScope::~ScriptCallScope() { --tScriptCallDepth; }

bool ScriptCallScope::active() {
    return tScriptCallDepth > 0 || (tRunningProbe && tRunningProbe(tRunningProbeHost) > 0);
}

void ScriptCallScope::setRunningProbe(RunningProbe probe, void* host) {
    tRunningProbe = probe;
    tRunningProbeHost = probe ? host : nullptr;
}

ScriptCallScope::RunningProbe ScriptCallScope::runningProbe() { return tRunningProbe; }

void* ScriptCallScope::runningProbeHost() { return tRunningProbeHost; }

void ScriptCallScope::deferFree(Ref* object) {
    object->_freeDeferred = true;
    deferred().push_back(object);
}

void ScriptCallScope::forget(Ref* object) {
    // Cleared in place, not erased: a drain may be walking the list.
    auto& objects = deferred();
    std::replace(objects.begin(), objects.end(), object, static_cast<Ref*>(nullptr));
    object->_freeDeferred = false;
}

// Deletes the waiting objects that are still unreferenced.
std::size_t ScriptCallScope::freeDeferred() {
    std::size_t freed = 0;
    auto& objects = deferred();
    // By index: a destructor may call a script that frees more, and those join
    // the list behind the current one.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Ref* object = objects[i];
        if (!object) {
            continue;
        }
        objects[i] = nullptr;
        object->_freeDeferred = false;
        if (object->getReferenceCount() == 0) {
            object->destroy();
            ++freed;
        }
    }
    objects.clear();
    return freed;
}

std::size_t ScriptCallScope::drain() {
    if (active()) {
        return 0;
    }
    std::size_t freed = freeDeferred();
    auto& running = afterDrainRunning();
    // A drain that the work itself reaches leaves the entries to the outer one.
    if (afterDrain().empty() || !running.empty()) {
        return freed;
    }
    // Taken out before it runs: nothing run here can repeat itself into a
    // loop, and work asked for from now on waits for the next drain.
    running.swap(afterDrain());
    std::stable_sort(running.begin(), running.end(),
                     [](const AfterDrainEntry& a, const AfterDrainEntry& b) { return a.order < b.order; });
    // By index: an entry's work may end another owner, which clears its entry.
    for (std::size_t i = 0; i < running.size(); ++i) {
        const AfterDrainEntry entry = running[i];
        if (entry.owner) {
            entry.work(entry.owner);
        }
    }
    running.clear();
    // What the work let go that a script called from a destructor freed.
    return freed + freeDeferred();
}

void ScriptCallScope::runAfterDrain(void* owner, AfterDrainWork work, int order) {
    auto& entries = afterDrain();
    for (const AfterDrainEntry& entry : entries) {
        if (entry.owner == owner && entry.work == work) {
            return;
        }
    }
    entries.push_back({owner, work, order});
}

void ScriptCallScope::cancelAfterDrain(void* owner) {
    auto& entries = afterDrain();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [owner](const AfterDrainEntry& entry) { return entry.owner == owner; }),
                  entries.end());
    // Cleared in place, not erased: the drain may be walking this list.
    for (AfterDrainEntry& entry : afterDrainRunning()) {
        if (entry.owner == owner) {
            entry.owner = nullptr;
        }
    }
}

std::size_t ScriptCallScope::afterDrainCount() { return afterDrain().size(); }

std::size_t ScriptCallScope::pending() {
    const auto& objects = deferred();
    return static_cast<std::size_t>(
        std::count_if(objects.begin(), objects.end(), [](Ref* object) { return object != nullptr; }));
}

} // namespace kiln
