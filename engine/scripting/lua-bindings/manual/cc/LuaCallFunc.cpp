/*
 * Runs a script function as a call-function action. _functionLua is the callback set by
 * initWithFunction, while the script function itself is found by this action's pointer in
 * ScriptHandlerMgr. execute falls back to CallFuncN when no callback is set. clone registers a
 * fresh handler id for its copy, and the destructor drops this action's registrations.
 */
#include "scripting/lua-bindings/manual/cc/LuaCallFunc.h"

#include <new>

#include "core/ScriptEngineManager.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"

namespace kiln {

LuaCallFunc::~LuaCallFunc() {
    // Removal is skipped once the handler manager singleton no longer exists.
    if (ScriptHandlerMgr::_scriptHandlerMgr) {
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
    }
}

bool LuaCallFunc::initWithFunction(const LuaFunction& func) {
    _functionLua = func;
    return true;
}

void LuaCallFunc::execute() {
    if (_functionLua) {
        _functionLua(static_cast<void*>(this), _target);
    } else {
        CallFuncN::execute();
    }
}

LuaCallFunc* LuaCallFunc::clone() const {
    auto* mgr = ScriptHandlerMgr::getInstance();
    int handler = mgr->getObjectHandler(const_cast<LuaCallFunc*>(this), ScriptHandlerMgr::HandlerType::CALL_FUNC_ACTION);
    // An action with no registered handler cannot be copied, so null is returned before anything
    // is allocated.
    if (handler == 0) {
        return nullptr;
    }
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) {
        return nullptr;
    }
    auto* copy = new (std::nothrow) LuaCallFunc();
    if (!copy) {
        return nullptr;
    }
    if (_functionLua) {
        copy->initWithFunction(_functionLua);
    }
    copy->autorelease();
    int newHandler = engine->reallocateScriptHandler(handler);
    if (newHandler > 0) {
        mgr->addObjectHandler(copy, newHandler, ScriptHandlerMgr::HandlerType::CALL_FUNC_ACTION);
    }
    return copy;
}

} // namespace kiln
