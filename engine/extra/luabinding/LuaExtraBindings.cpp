// The entry points of the extras' script module, in the order the game's
// start-up calls them once the global table exists.
#include "extra/luabinding/LuaExtraBindings.h"

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "scripting/lua-bindings/manual/host/LuaModules.h"

namespace kiln::extra {

// Runs tolua_open before any module call, then runs body between beginmodule and endmodule, so
// each register call made by body lands in the "cc" table. Saving the top first lets lua_settop
// drop the globals pushed when no table was on top, together with whatever the module calls leave
// behind.
void inModuleCC(lua_State* L, void (*body)(lua_State*)) {
    const int top = lua_gettop(L);
    if (!lua_istable(L, -1)) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    tolua_open(L);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    body(L);
    tolua_endmodule(L);
    lua_settop(L, top);
}

} // namespace kiln::extra

// Returns 0 for a null state and 1 otherwise. The five registrations run in this order inside a
// single opening of "cc".
int luaopen_kiln_extra_luabinding(lua_State* L) {
    if (!L) {
        return 0;
    }
    kiln::extra::inModuleCC(L, [](lua_State* state) {
        kiln::extra::registerCryptoClass(state);
        kiln::extra::registerNativeClass(state);
        kiln::extra::registerNetworkConstants(state);
        kiln::extra::registerHTTPRequestClass(state);
        kiln::extra::registerNetworkClass(state);
    });
    return 1;
}

// Opens "cc" in the same way, but registers only the helper class. A null state returns 0.
int luaopen_HelperFunc_luabinding(lua_State* L) {
    if (!L) {
        return 0;
    }
    kiln::extra::inModuleCC(L, [](lua_State* state) { kiln::extra::registerHelperFuncClass(state); });
    return 1;
}

// Registers the store constants before the store class, both inside one opening of "cc". A null
// state returns 0.
int luaopen_kiln_extra_ios_iap_luabinding(lua_State* L) {
    if (!L) {
        return 0;
    }
    kiln::extra::inModuleCC(L, [](lua_State* state) {
        kiln::extra::registerStoreConstants(state);
        kiln::extra::registerStoreClass(state);
    });
    return 1;
}
