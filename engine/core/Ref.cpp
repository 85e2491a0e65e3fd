#include "core/Ref.h"

#include <atomic>

#include "core/AutoreleasePool.h"
#include "core/ScriptEngineManager.h"

namespace kiln {

namespace {
// Objects are also built on worker threads (image loading), so ids are atomic.
std::atomic<unsigned int> uObjectCount{0};
}

unsigned int refObjectCount() { return uObjectCount.load(); }

Ref::Ref()
    : _referenceCount(1), _ID(++uObjectCount), _luaID(0), _scriptObject(nullptr) {}

Ref::~Ref() {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) {
        return;
    }
    if (_luaID != 0 || engine->getScriptType() == kScriptTypeJavascript) {
        engine->removeScriptObjectByObject(this);
    }
}

Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace kiln
