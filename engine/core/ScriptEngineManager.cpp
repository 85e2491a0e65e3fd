/*
 * Holds the one script engine behind a manager made on first use and passes engine-facing calls on
 * to it. destroyInstance swaps the pointer out atomically and deletes the manager, which removes
 * its engine. setScriptEngine lets the old engine end its scripts before deleting it. The
 * node-event helpers wrap a node and its action code in an ObjectScriptData inside a kNodeEvent
 * and send that to the current engine.
 */
#include "core/ScriptEngineManager.h"

#include <atomic>
#include <cstring>
#include <new>

namespace kiln {

namespace {
// Every Ref destructor asks for the manager, and objects also die on worker
// threads, so the first instance may be wanted by several threads at once.
std::atomic<ScriptEngineManager*> s_manager{nullptr};

// The field is zero-filled first, so a copy cut at 63 characters still ends in a zero, and a null
// source leaves an empty name.
void copyName(char (&dst)[64], const char* src) {
    std::memset(dst, 0, sizeof(dst));
    if (src) {
        std::strncpy(dst, src, sizeof(dst) - 1);
    }
}
} // namespace

CommonScriptData::CommonScriptData(int inHandler, const char* inName, void* inSource,
                                   const char* inClassName)
    : handler(inHandler), eventSource(inSource) {
    copyName(eventName, inName);
    copyName(eventSourceClassName, inClassName);
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
    ScriptEngineManager* manager = s_manager.load(std::memory_order_acquire);
    if (manager) {
        return manager;
    }
    // If this thread loses the race, compare_exchange_strong writes the winner into manager; this
    // thread deletes its own copy and returns the winner. A failed allocation returns null.
    auto* made = new (std::nothrow) ScriptEngineManager();
    if (made && !s_manager.compare_exchange_strong(manager, made, std::memory_order_acq_rel,
                                                   std::memory_order_acquire)) {
        // Another thread made one first: use that one.
        delete made;
        return manager;
    }
    return made;
}

void ScriptEngineManager::destroyInstance() {
    delete s_manager.exchange(nullptr, std::memory_order_acq_rel);
}

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    if (_scriptEngine == engine) {
        return;
    }
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    ScriptEngineProtocol* old = _scriptEngine;
    if (!old) {
        return;
    }
    old->endScripts();
    // Cleared before the delete so that objects dying inside the engine's
    // destructor do not call back into a half-destroyed engine.
    _scriptEngine = nullptr;
    delete old;
}

// Reads the pointer directly instead of calling getInstance, so a call before any manager exists
// or after destroyInstance does nothing.
void ScriptEngineManager::plainObjectDying(const void* object) {
    ScriptEngineManager* manager = s_manager.load(std::memory_order_acquire);
    if (manager && manager->_scriptEngine && object) {
        manager->_scriptEngine->plainObjectDying(object);
    }
}

int ScriptEngineManager::sendNodeEventToLua(void* node, int action) {
    ObjectScriptData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return getInstance()->getScriptEngine()->sendEvent(&event);
}

bool ScriptEngineManager::sendNodeEventToJS(void* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
    // A call that came from script clears the flag and sends nothing, so the next native call is
    // sent. The Extended variant below leaves the flag set.
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return false;
    }
    ObjectScriptData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return engine->sendEvent(&event) != 0;
}

bool ScriptEngineManager::sendNodeEventToJSExtended(void* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
    if (engine->isCalledFromScript()) {
        return false;
    }
    ObjectScriptData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return engine->sendEvent(&event) != 0;
}

} // namespace kiln
