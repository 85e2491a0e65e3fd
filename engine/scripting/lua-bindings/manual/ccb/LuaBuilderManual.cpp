// The builder reader from scripts: cc.CCBProxy (the owner of loaded
// documents, which binds their menu items and controls to script functions),
// "load" on cc.CCBReader and "setCallFuncForLuaCallbackNamed" on
// cc.CCBAnimationManager.
#include "scripting/lua-bindings/manual/ccb/LuaBuilderManual.h"

#include <string>
#include <typeinfo>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "actions/CallFunc.h"
#include "editor-support/builder/CCBAnimationManager.h"
#include "editor-support/builder/CCBReader.h"
#include "scripting/lua-bindings/manual/ccb/CCBProxy.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln {
namespace {

using bind::BindError;
using kilnbuilder::CCBAnimationManager;
using kilnbuilder::CCBReader;

// The proxy's script class name, used both when the class is registered and when new proxies are
// pushed.
constexpr const char* kProxy = "cc.CCBProxy";
// These are printf-style templates passed to err.count, filled with the function name, the count
// given and the count expected.
constexpr const char* kProxyCount = "%s function of CCBProxy has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kProxyCount2 = "%s function of CCBProxy  has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kLeadingCount = " %s has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kPlainCount = "%s has wrong number of arguments: %d, was expecting %d\n";

// A non-userdata argument reads as null without any check; only userdata is handed to
// objectArgument.
template <class T>
T* objectAt(lua_State* L, int index) {
    return lua_isuserdata(L, index) ? bind::objectArgument<T>(L, index) : nullptr;
}

// A loaded root under its own script class ("cc.Node" when it has none).
int pushRoot(lua_State* L, Node* root) {
    bind::pushObject<Node>(L, "cc.Node", root);
    return 1;
}

int proxyCreate(lua_State* L) {
    return bind::run(L, "lua_kiln_CCBProxy_create", [&](BindError& err) -> int {
        // Index 1 holds the class table in a static call, so argc counts only the arguments after
        // it.
        const int argc = lua_gettop(L) - 1;
        if (argc != 0) {
            return err.count("cc.CCBProxy:create", argc, 0, kProxyCount);
        }
        CCBProxy* proxy = CCBProxy::create();
        // A failed create still goes through the same push, with -1 as the id and no Lua id slot.
        toluafix_pushusertype_ccobject(L, proxy != nullptr ? static_cast<int>(proxy->_ID) : -1,
                                       proxy != nullptr ? &proxy->_luaID : nullptr, proxy, kProxy);
        return 1;
    });
}

int proxyCreateReader(lua_State* L) {
    return bind::run(L, "lua_kiln_CCBProxy_createCCBReader", [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 0) {
            return err.count("cc.CCBProxy:createCCBReader", argc, 0, kProxyCount2);
        }
        // When the self is not userdata, a null reader is pushed instead of an error being raised.
        auto* proxy = objectAt<CCBProxy>(L, 1);
        CCBReader* reader = proxy != nullptr ? proxy->createCCBReader() : nullptr;
        bind::pushObject<CCBReader>(L, "cc.CCBReader", reader);
        return 1;
    });
}

int proxyReadFromFile(lua_State* L) {
    return bind::run(L, "lua_kiln_CCBProxy_readCCBFromFile", [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        // The call takes two or three arguments: the file name, the reader and an optional owner
        // flag.
        if (argc != 2 && argc != 3) {
            return err.count("cc.CCBReader:readCCBFromFile", argc, 2, kProxyCount2);
        }
        auto* proxy = objectAt<CCBProxy>(L, 1);
        if (proxy == nullptr) {
            return err.badSelf("lua_kiln_CCBProxy_readCCBFromFile");
        }
        // A non-string name becomes null, which readCCBFromFile turns into a null root.
        const char* fileName = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
        auto* reader = objectAt<CCBReader>(L, 3);
        if (bind::goneArgumentNotedHere(L)) {
            return 0;  // the frame raises it before anything is read from the file
        }
        // Without the flag the proxy becomes the owner; with the flag, nil or false turns
        // ownership off.
        bool setOwner = argc == 3 ? lua_toboolean(L, 4) != 0 : true;
        return pushRoot(L, proxy->readCCBFromFile(fileName, reader, setOwner));
    });
}

int proxyNodeTypeName(lua_State* L) {
    return bind::run(L, "lua_kiln_CCBProxy_getNodeTypeName", [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 1) {
            return err.count("cc.CCBProxy:getNodeTypeName", argc, 1, kLeadingCount);
        }
        // A non-userdata argument arrives as null and yields nil; an unlisted class yields the
        // string "No Support".
        const char* name = CCBProxy::getNodeTypeName(objectAt<Node>(L, 2));
        if (name == nullptr) {
            lua_pushnil(L);
        } else {
            lua_pushstring(L, name);
        }
        return 1;
    });
}

int proxySetCallback(lua_State* L) {
    return bind::run(L, "lua_kiln_CCBProxy_setCallback", [&](BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 2 && argc != 3) {
            return err.count("cc.CCBProxy:setCallback", argc, 2, kLeadingCount);
        }
        auto* node = objectAt<Node>(L, 2);
        // When the argument is not a node, nothing is returned and no function has been referenced
        // yet, so nothing needs releasing.
        if (node == nullptr) {
            return 0;
        }
        // Handler 0 stands for a third argument that is not a function, and it is still passed on
        // to setCallback.
        int handler = lua_isfunction(L, 3) ? toluafix_ref_function(L, 3, 0) : 0;
        // The mask defaults to 1 (bit 0 only). A fractional number is truncated: 3.9 gives 3,
        // which sets bits 0 and 1.
        int mask = argc == 3 ? static_cast<int>(lua_tonumber(L, 4)) : 1;
        // A function nothing keeps is let go at once.
        if (!CCBProxy::setCallback(node, handler, mask) && handler != 0) {
            // With no engine instance found, the reference is not released here.
            if (LuaEngine* engine = LuaEngine::peekInstance()) {
                engine->removeScriptHandler(handler);
            }
        }
        return 0;
    });
}

// cc.CCBReader:load(fileName [, owner [, parentSize]])
int readerLoad(lua_State* L) {
    return bind::run(L, "lua_kiln_CCBReader_load", [&](BindError& err) -> int {
        // Here the self is checked before the count, so a bad self is reported even when the count
        // is also wrong.
        auto* reader = objectAt<CCBReader>(L, 1);
        if (reader == nullptr) {
            return err.badSelf("lua_kiln_CCBReader_load");
        }
        const int argc = lua_gettop(L) - 1;
        if (argc < 1 || argc > 3) {
            return err.count("cc.CCBReader:load", argc, 1, kPlainCount);
        }
        // lua_type is exact, so a number file name is refused too, unlike the lua_isstring test in
        // readCCBFromFile; the call then returns nothing.
        if (lua_type(L, 2) != LUA_TSTRING) {
            return 0;
        }
        const char* fileName = lua_tostring(L, 2);
        if (argc == 1) {
            return pushRoot(L, reader->readNodeGraphFromFile(fileName));
        }
        // An owner that is not userdata reads as null, so load(name, nil) reads the file with no
        // owner.
        Ref* owner = objectAt<Ref>(L, 3);
        if (bind::goneArgumentNotedHere(L)) {
            return 0;  // the frame raises it before anything is read from the file
        }
        if (argc == 2) {
            return pushRoot(L, reader->readNodeGraphFromFile(fileName, owner));
        }
        // parentSize must be a table that the Size conversion accepts; otherwise nothing is read
        // and nothing is returned.
        Size parentSize;
        if (!lua_istable(L, 4) || !bind::arg(L, 4, &parentSize)) {
            return 0;
        }
        return pushRoot(L, reader->readNodeGraphFromFile(fileName, owner, parentSize));
    });
}

// cc.CCBAnimationManager:setCallFuncForLuaCallbackNamed(callFunc, name)
int managerSetCallFunc(lua_State* L) {
    return bind::run(L, "lua_kiln_CCBAnimationManager_setCallFuncForLuaCallbackNamed", [&](BindError& err) -> int {
        auto* manager = objectAt<CCBAnimationManager>(L, 1);
        if (manager == nullptr) {
            return err.badSelf("lua_kiln_CCBAnimationManager_setCallFuncForLuaCallbackNamed");
        }
        const int argc = lua_gettop(L) - 1;
        if (argc != 2) {
            return err.count("cc.CCBAnimationManager:setCallFuncForLuaCallbackNamed", argc, 2, kPlainCount);
        }
        // A non-userdata callFunc arrives as null and is passed to the manager as such.
        auto* callFunc = objectAt<CallFunc>(L, 2);
        if (bind::goneArgumentNotedHere(L)) {
            return 0;  // the frame raises it; the callback named stays as it was
        }
        // A name that is not a string becomes the empty string.
        const char* name = lua_isstring(L, 3) ? lua_tostring(L, 3) : "";
        manager->setCallFunc(callFunc, name);
        return 0;
    });
}

// The method table for cc.CCBProxy; the null pair ends it.
const luaL_Reg kProxyFunctions[] = {
    {"create", proxyCreate},
    {"createCCBReader", proxyCreateReader},
    {"readCCBFromFile", proxyReadFromFile},
    {"getNodeTypeName", proxyNodeTypeName},
    {"setCallback", proxySetCallback},
    {nullptr, nullptr},
};

// These tables add single methods to classes created elsewhere, so they can only be attached after
// those classes exist.
const luaL_Reg kReaderAdditions[] = {{"load", readerLoad}, {nullptr, nullptr}};
const luaL_Reg kManagerAdditions[] = {{"setCallFuncForLuaCallbackNamed", managerSetCallFunc}, {nullptr, nullptr}};

} // namespace
} // namespace kiln

int register_kiln_extension_CCBProxy(lua_State* L) {
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    // Registers cc.CCBProxy as a subclass of cc.Layer, with the C++ type name attached.
    kiln::bind::registerClass(L, "CCBProxy", kiln::kProxy, "cc.Layer", kiln::kProxyFunctions,
                              typeid(kiln::CCBProxy).name());
    tolua_endmodule(L);
    return 1;
}

int register_all_kiln_kilnbuilder_manual(lua_State* L) {
    if (L == nullptr) {
        return 0;
    }
    register_kiln_extension_CCBProxy(L);
    // The two additions need cc.CCBReader and cc.CCBAnimationManager to be registered already,
    // which register_kilnbuilder_module does first.
    kiln::bind::addFunctions(L, "cc.CCBReader", kiln::kReaderAdditions);
    kiln::bind::addFunctions(L, "cc.CCBAnimationManager", kiln::kManagerAdditions);
    return 0;
}

int register_kilnbuilder_module(lua_State* L) {
    // Registration only proceeds when _G is a table, and the pop balances the getglobal in either
    // case.
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The generated bindings come first, so the manual additions can attach to the classes
        // they create.
        register_all_kiln_kilnbuilder(L);
        register_all_kiln_kilnbuilder_manual(L);
    }
    lua_pop(L, 1);
    return 1;
}
