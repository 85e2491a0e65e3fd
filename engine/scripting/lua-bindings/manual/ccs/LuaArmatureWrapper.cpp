#include "scripting/lua-bindings/manual/ccs/LuaArmatureWrapper.h"

#include <new>

#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"

namespace kiln {

LuaArmatureWrapper* LuaArmatureWrapper::create() {
    auto* wrapper = new (std::nothrow) LuaArmatureWrapper();
    if (wrapper) {
        wrapper->autorelease();
    }
    return wrapper;
}

LuaArmatureWrapper::~LuaArmatureWrapper() {
    // The wrapper never reaches a script, so the engine is not told of its
    // end: its function goes here. No registry is made at exit for this.
    if (ScriptHandlerMgr::_scriptHandlerMgr) {
        ScriptHandlerMgr::_scriptHandlerMgr->removeObjectAllHandlers(this);
    }
}

void LuaArmatureWrapper::addArmatureFileInfoAsyncCallback(float percent) {
    LuaEngine* engine = LuaEngine::peekInstance();
    if (!engine) {
        return;
    }
    ArmatureEventPayload payload{2, &percent};
    ObjectScriptData data(this, &payload);
    engine->handleEvent(ScriptHandlerMgr::HandlerType::ARMATURE_EVENT, &data);
}

} // namespace kiln
