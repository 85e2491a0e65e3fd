// The script libraries that `require` finds in package.preload: Debian's
// lua-cjson (its safe variant), lua-zlib and LuaFileSystem, and our own
// packing library and SQLite module.
extern "C" {
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaProtectedCalls.h"
#include "scripting/lua-extensions/lpack/LuaPack.h"
#include "scripting/lua-extensions/lsqlite3/LuaSqlite3.h"

extern "C" {
int luaopen_cjson_safe(lua_State* L);
int luaopen_zlib(lua_State* L);
int luaopen_lfs(lua_State* L);
}

namespace {

void wrapJsonConversions(lua_State* L);

// cjson.new of the safe variant, whose instances are wrapped the same way.
int newJsonInstance(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    if (lua_istable(L, -1)) {
        wrapJsonConversions(L);
    }
    return 1;
}

// The safe encode and decode catch every error inside them in a protected
// call of their own, a finalizer's too (the collector runs where they
// allocate): they are protected boundaries.
void wrapJsonConversions(lua_State* L) {
    for (const char* name : {"encode", "decode"}) {
        lua_getfield(L, -1, name);
        kiln::bind::wrapAsBoundary(L);
        lua_setfield(L, -2, name);
    }
    lua_getfield(L, -1, "new");
    lua_pushcclosure(L, newJsonInstance, 1);
    lua_setfield(L, -2, "new");
}

int openJson(lua_State* L) {
    luaopen_cjson_safe(L);
    wrapJsonConversions(L);
    return 1;
}

struct Preload {
    const char* name;
    lua_CFunction open;
};

const Preload kPreloads[] = {
    {"cjson", openJson},
    {"zlib", luaopen_zlib},
    {"pack", luaopen_pack},
    {"lfs", luaopen_lfs},
    {"lsqlite3", luaopen_lsqlite3},
};

} // namespace

int luaopen_lua_extensions_more(lua_State* L) {
    if (!L) {
        return 0;
    }
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            for (const Preload& preload : kPreloads) {
                lua_pushcfunction(L, preload.open);
                lua_setfield(L, -2, preload.name);
            }
        }
    }
    lua_settop(L, top);
    return 1;
}
