#include "core/Ref.h"

#include <atomic>

#include "core/AutoreleasePool.h"
#include "core/ScriptCallScope.h"
#include "core/ScriptEngineManager.h"

namespace kiln {

namespace {
// Objects are also built on worker threads (image loading), so ids are atomic.
std::atomic<unsigned int> uObjectCount{0};
}

unsigned int refObjectCount() { return uObjectCount.load(); }

Ref::Ref()
    : _referenceCount(1), _ID(++uObjectCount), _luaID(0), _scriptObject(nullptr), _freeDeferred(false),
      _dying(false) {}

void Ref::freeUnreferenced() {
    if (_freeDeferred) {
        // Already waiting: the drain deletes it if nothing has taken it back.
        return;
    }
    if (ScriptCallScope::active() && freeMayWait()) {
        ScriptCallScope::deferFree(this);
        return;
    }
    destroy();
}

void Ref::destroy() {
    _dying = true;
    // A destructor may call scripts (a toggle sends "cleanup" to its items):
    // their handles to this object are dead before that, so no handler can
    // take it back or start anything on it.
    if (_luaID != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->objectDying(this);
        }
    }
    delete this;
}

Ref::~Ref() {
    if (_freeDeferred) {
        // Deleted directly while waiting: it must not be deleted again.
        ScriptCallScope::forget(this);
    }
    // Only an object scripts were given has anything in the script engine to
    // remove. Every other one (most objects, and all that workers make and
    // drop: a loader's images, an armature file's records) does not even look
    // for the engine, which the main thread may be deleting as the run ends.
    if (_luaID == 0 && _scriptObject == nullptr) {
        return;
    }
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
        engine->removeScriptObjectByObject(this);
    }
}

Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace kiln
