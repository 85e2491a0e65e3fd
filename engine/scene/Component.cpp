/*
 * A base component that forwards its enter, exit and update hooks to the script engine as
 * component events. It does this only when the engine present at construction reported JavaScript.
 * Subclasses override the hooks.
 */
#include "scene/Component.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/ScriptEngineManager.h"

namespace kiln {

Component::Component() {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // The type is read once here, so an engine installed later does not change it. Without an
    // engine, the type is kScriptTypeNone.
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Component::~Component() = default;

Component* Component::create() {
    return createAutoreleased(new (std::nothrow) Component(),
                              [](Component* component) { return component->init(); });
}

// The base has nothing to set up, so init always succeeds.
bool Component::init() { return true; }

void Component::onEnter() {
    if (_scriptType == kScriptTypeJavascript) {
        sendComponentEventToScript(kComponentOnEnter);
    }
}

void Component::onExit() {
    if (_scriptType == kScriptTypeJavascript) {
        sendComponentEventToScript(kComponentOnExit);
    }
}

void Component::update(float) {
    if (_scriptType == kScriptTypeJavascript) {
        sendComponentEventToScript(kComponentOnUpdate);
    }
}

bool Component::serialize(void*) { return true; }

void Component::sendComponentEventToScript(int action) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) {
        return;
    }
    // A call that came from the script itself must not echo back to it.
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return;
    }
    // The event carries this component and the address of the local action code.
    ObjectScriptData data(this, &action);
    ScriptEvent event(kComponentEvent, &data);
    engine->sendEvent(&event);
}

} // namespace kiln
