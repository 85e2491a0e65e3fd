/*
 * Connects package updaters to script functions. A Lua delegate installed on an AssetsManager is
 * kept as the updater's user object. It forwards progress, success and error to the handler ids
 * that ScriptHandlerMgr stores under the delegate's own address. createAssetsManager and
 * setDelegate store those ids, and createListener wraps one function in an event listener for an
 * AssetsManagerEx. Each call into Lua takes the same path: look up the handler id, get the
 * engine's stack, push the arguments inside enter, execute the function, then clean the stack. The
 * registration adds setDelegate and create to class tables that must already exist.
 */
#include "scripting/lua-bindings/manual/extension/LuaAssetsManagerManual.h"

#include <new>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "core/ScriptEngineManager.h"
#include "network/AssetsManagerEx.h"
#include "network/EventAssetsManagerEx.h"
#include "network/EventListenerAssetsManagerEx.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln {

namespace {

using Kind = ScriptHandlerMgr::HandlerType;

// Null when no script engine is set on the manager or no LuaEngine instance exists; callers then
// skip the call without touching Lua.
LuaStack* scriptStack() {
    if (!ScriptEngineManager::getInstance()->getScriptEngine()) {
        return nullptr;
    }
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

// Calls the handler of `kind` on `object` with an integer argument, or none.
void callHandler(void* object, Kind kind, const int* argument) {
    // An id of 0 means no function is stored for this kind, so the stack is looked up only when
    // there is one.
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(object, kind);
    LuaStack* stack = handler ? scriptStack() : nullptr;
    if (!stack) {
        return;
    }
    // The argument is pushed inside enter, before the call, and the count handed to
    // executeFunctionByHandler (1 or 0) must match what was pushed.
    stack->enter([&] {
        if (argument) {
            stack->pushInt(*argument);
        }
        return stack->executeFunctionByHandler(handler, argument ? 1 : 0);
    });
    stack->clean();
}

} // namespace

// Drops every handler id stored under this delegate, so no id stays keyed to a freed address.
LuaAssetsManagerDelegateProtocol::~LuaAssetsManagerDelegateProtocol() {
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

// An existing Lua delegate is found by dynamic_cast and reused, so repeated installs add kinds to
// one object; a delegate of any other class is replaced. A failed allocation returns null and
// leaves the updater unchanged.
LuaAssetsManagerDelegateProtocol* LuaAssetsManagerDelegateProtocol::installOn(extension::AssetsManager* manager) {
    if (auto* existing = dynamic_cast<LuaAssetsManagerDelegateProtocol*>(manager->getDelegate())) {
        return existing;
    }
    auto* delegate = new (std::nothrow) LuaAssetsManagerDelegateProtocol();
    if (!delegate) {
        return nullptr;
    }
    // The user object becomes the holder, so release only drops the reference that new gave; the
    // delegate stays alive as long as the updater keeps it.
    manager->setUserObject(delegate);
    manager->setDelegate(delegate);
    delegate->release();
    return delegate;
}

// The percentage is passed as the handler's single integer argument.
void LuaAssetsManagerDelegateProtocol::onProgress(int percent) {
    callHandler(this, Kind::ASSETS_MANAGER_PROGRESS, &percent);
}

void LuaAssetsManagerDelegateProtocol::onSuccess() {
    callHandler(this, Kind::ASSETS_MANAGER_SUCCESS, nullptr);
}

// The enum is cast to int so it can be pushed as an integer argument.
void LuaAssetsManagerDelegateProtocol::onError(extension::AssetsManager::ErrorCode errorCode) {
    const int code = static_cast<int>(errorCode);
    callHandler(this, Kind::ASSETS_MANAGER_ERROR, &code);
}

namespace bind {

extension::AssetsManager* createAssetsManager(lua_State*, const char* packageUrl, const char* versionFileUrl,
                                              const char* storagePath, int errorHandler, int progressHandler,
                                              int successHandler) {
    auto* manager = extension::AssetsManager::create(packageUrl, versionFileUrl, storagePath, nullptr, nullptr,
                                                     nullptr);
    // No updater means no delegate, and the handler ids are then released below instead of stored.
    LuaAssetsManagerDelegateProtocol* delegate = manager ? LuaAssetsManagerDelegateProtocol::installOn(manager)
                                                         : nullptr;
    // The rows run progress, success, error, which differs from the parameter order, where
    // errorHandler comes first.
    const struct {
        int handler;
        Kind kind;
    } handlers[] = {{progressHandler, Kind::ASSETS_MANAGER_PROGRESS},
                    {successHandler, Kind::ASSETS_MANAGER_SUCCESS},
                    {errorHandler, Kind::ASSETS_MANAGER_ERROR}};
    // An id of 0 is skipped. Without a delegate each nonzero id is removed from the engine.
    // Example: progress 5, success 0, error 7 with no delegate removes 5 and 7.
    for (const auto& h : handlers) {
        if (h.handler == 0) {
            continue;
        }
        if (delegate) {
            ScriptHandlerMgr::getInstance()->addObjectHandler(delegate, h.handler, h.kind);
        } else if (LuaEngine* engine = LuaEngine::peekInstance()) {
            engine->removeScriptHandler(h.handler);
        }
    }
    return manager;
}

} // namespace bind
} // namespace kiln

namespace {

using kiln::extension::AssetsManager;
using kiln::extension::AssetsManagerEx;
using kiln::extension::EventAssetsManagerEx;
using kiln::extension::EventListenerAssetsManagerEx;
using Kind = kiln::ScriptHandlerMgr::HandlerType;

// setDelegate(function, n): the function under the assets-manager kind n
// (0 progress, 1 success, 2 error) on the updater's Lua delegate.
int setDelegate(lua_State* L) {
    // argc counts the arguments after self: the function sits at position 2 and the kind number at
    // position 3.
    return kiln::bind::withSelf<AssetsManager>(
        L, "cc.AssetsManager", "lua_kiln_assetsmanager_AssetsManager_setDelegate",
        [&](AssetsManager* manager, int argc, kiln::bind::BindError& err) {
            if (argc != 2) {
                return err.count("cc.AssetsManager:setDelegate", argc, 2, kiln::bind::kCountManual);
            }
            // Checked before the function is referenced: a refused kind leaves no id behind.
            Kind kind{};
            if (!kiln::ScriptHandlerMgr::kindFromScript(tolua_tonumber(L, 3, 0),
                                                        static_cast<int>(Kind::ASSETS_MANAGER_PROGRESS),
                                                        static_cast<int>(Kind::CUSTOM_FIRST), &kind)) {
                return err.argument(3, "handler kind out of range");
            }
            // Reuses the updater's Lua delegate when it has one, so each kind set here lands on
            // the same object.
            auto* delegate = kiln::LuaAssetsManagerDelegateProtocol::installOn(manager);
            const int handler = toluafix_ref_function(L, 2, 0);
            if (delegate) {
                kiln::ScriptHandlerMgr::getInstance()->addObjectHandler(delegate, handler, kind);
            }
            return 0;
        });
}

// create(manager, function): a listener whose callback gives the function
// each event of that updater. The function goes when the listener does.
int createListener(lua_State* L) {
    // Position 1 holds the class table, so argc counts the manager (position 2) and the function
    // (position 3).
    return kiln::bind::run(L, "lua_kiln_assetsmanager_EventListenerAssetsManagerEx_create",
                           [&](kiln::bind::BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 2) {
            return err.count("create", argc, 2, kiln::bind::kCountInstance);
        }
        AssetsManagerEx* manager = nullptr;
        // A manager that is not a live cc.AssetsManagerEx raises the invalid-argument error before
        // any function is referenced.
        if (!kiln::bind::argLive(L, 2, &manager, "cc.AssetsManagerEx")) {
            return err.invalid("lua_kiln_assetsmanager_EventListenerAssetsManagerEx_create");
        }
        const int handler = toluafix_ref_function(L, 3, 0);
        // The callback captures the id by value and looks up the engine at event time, so an event
        // arriving after the engine is gone is dropped. The event is pushed as
        // cc.EventAssetsManagerEx, giving one argument.
        auto* listener = EventListenerAssetsManagerEx::create(manager, [handler](EventAssetsManagerEx* event) {
            kiln::LuaEngine* engine = kiln::LuaEngine::peekInstance();
            kiln::LuaStack* stack = engine && handler ? engine->getLuaStack() : nullptr;
            if (!stack) {
                return;
            }
            stack->enter([&] {
                stack->pushObject(event, "cc.EventAssetsManagerEx");
                return stack->executeFunctionByHandler(handler, 1);
            });
            stack->clean();
        });
        // No listener: the referenced function is removed from the engine and the script gets nil.
        if (!listener) {
            if (kiln::LuaEngine* engine = kiln::LuaEngine::peekInstance()) {
                engine->removeScriptHandler(handler);
            }
            lua_pushnil(L);
            return 1;
        }
        // Stored under LISTENER_CUSTOM on the listener only for a nonzero id.
        if (handler) {
            kiln::ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, Kind::LISTENER_CUSTOM);
        }
        // Pushed through toluafix with the listener's _ID and _luaID, under the listener's Lua
        // type.
        toluafix_pushusertype_ccobject(L, static_cast<int>(listener->_ID), &listener->_luaID, listener,
                                       "cc.EventListenerAssetsManagerEx");
        return 1;
    });
}

} // namespace

// Both tables end with a null row; the entries are added to existing class tables, not new ones.
int register_all_kiln_assetsmanager_manual(lua_State* L) {
    static const luaL_Reg managerFunctions[] = {
        {"setDelegate", setDelegate},
        {nullptr, nullptr},
    };
    kiln::bind::addFunctions(L, "cc.AssetsManager", managerFunctions);
    static const luaL_Reg listenerFunctions[] = {
        {"create", createListener},
        {nullptr, nullptr},
    };
    kiln::bind::addFunctions(L, "cc.EventListenerAssetsManagerEx", listenerFunctions);
    return 0;
}
