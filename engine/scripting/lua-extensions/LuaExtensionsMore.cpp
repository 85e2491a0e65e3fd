// The script libraries that `require` finds in package.preload: Debian's
// lua-cjson (its safe variant), lua-zlib and LuaFileSystem, and our own
// packing library and SQLite module.
extern "C" {
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaProtectedCalls.h"
#include "scripting/lua-extensions/lfs/LuaFileSystem.h"
#include "scripting/lua-extensions/lpack/LuaPack.h"
#include "scripting/lua-extensions/lsqlite3/LuaSqlite3.h"

extern "C" {
int luaopen_cjson_safe(lua_State* L);
int luaopen_zlib(lua_State* L);
}

namespace {

int newJson(lua_State* L);

// Every cjson instance scripts get. lua-cjson keeps one encode buffer per
// instance by default, and encode copies its result out of it with a push
// that may run the collector: a finalizer that encodes there writes into the
// buffer the outer encode is still copying, so each call encodes into a
// buffer of its own. The safe encode and decode catch every error inside
// them in a protected call of their own, a finalizer's too (the collector
// runs where they allocate): they are protected boundaries. Its new() makes
// instances settled the same way.
void settleJsonInstance(lua_State* L, int instance) {
    lua_getfield(L, instance, "encode_keep_buffer");
    if (lua_isfunction(L, -1)) {
        lua_pushboolean(L, 0);
        lua_call(L, 1, 0);
    } else {
        lua_pop(L, 1);
    }
    for (const char* name : {"encode", "decode"}) {
        lua_getfield(L, instance, name);
        if (lua_isfunction(L, -1)) {
            kiln::bind::wrapAsBoundary(L);
            lua_setfield(L, instance, name);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_getfield(L, instance, "new");
    if (lua_isfunction(L, -1)) {
        lua_pushcclosure(L, newJson, 1);
        lua_setfield(L, instance, "new");
    } else {
        lua_pop(L, 1);
    }
}

// new() of an instance: the library's own new (the upvalue), settled as above.
int newJson(lua_State* L) {
    lua_settop(L, 0);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 0, 1);
    if (lua_istable(L, 1)) {
        settleJsonInstance(L, 1);
    }
    return 1;
}

int openJson(lua_State* L) {
    luaopen_cjson_safe(L);
    if (lua_istable(L, -1)) {
        settleJsonInstance(L, lua_gettop(L));
    }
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
    {"lfs", luaopen_file_system},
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
