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

std::size_t ScriptCallScope::drain() {
    if (active()) {
        return 0;
    }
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

std::size_t ScriptCallScope::pending() {
    const auto& objects = deferred();
    return static_cast<std::size_t>(
        std::count_if(objects.begin(), objects.end(), [](Ref* object) { return object != nullptr; }));
}

} // namespace kiln
