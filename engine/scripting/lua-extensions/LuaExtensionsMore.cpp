// The script libraries that `require` finds in package.preload: Debian's
// lua-cjson (its safe variant), lua-zlib and LuaFileSystem, and our own
// packing library and SQLite module.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaPreload.h"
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

// The settings of an instance, each answered by its function called bare and
// set again by the same function given those answers.
const char* const kJsonSettings[] = {
    "encode_sparse_array", "encode_max_depth",      "decode_max_depth",       "encode_number_precision",
    "encode_keep_buffer",  "encode_invalid_numbers", "decode_invalid_numbers",
};

// Copies the settings of the instance `from` (a table) into `to` (a table).
void copyJsonSettings(lua_State* L, int from, int to) {
    for (const char* name : kJsonSettings) {
        const int top = lua_gettop(L);
        lua_pushstring(L, name);
        lua_rawget(L, to);
        lua_pushstring(L, name);
        lua_rawget(L, from);
        if (lua_isfunction(L, -1) && lua_isfunction(L, -2)) {
            lua_call(L, 0, LUA_MULTRET);
            lua_call(L, lua_gettop(L) - top - 1, 0);
        }
        lua_settop(L, top);
    }
}

// encode and decode take exactly one argument, which the library checks
// before anything else. Its functions run one C call below the ones scripts
// call here, where that error would name no function and no caller's
// position; so the same check is made first in the frame the script called.
void checkOneArgument(lua_State* L) {
    luaL_argcheck(L, lua_gettop(L) == 1, 1, "expected 1 argument");
}

// Pushes the encode that a call `depth` deep inside this instance's own
// encodes uses: that of a spare instance of its own, made by the library's
// new() (upvalue 5) and kept in upvalue 4, with the settings the instance
// (upvalue 3) has now.
void pushSpareEncode(lua_State* L, int depth) {
    const int spares = lua_upvalueindex(4);
    lua_rawgeti(L, spares, depth);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, lua_upvalueindex(5));
        lua_call(L, 0, 1);
        if (!lua_istable(L, -1)) {
            luaL_error(L, "cjson could not make an instance for an encode inside an encode");
        }
        lua_getfield(L, -1, "encode");
        kiln::bind::wrapAsBoundary(L);
        lua_setfield(L, -2, "encode");
        lua_pushvalue(L, -1);
        lua_rawseti(L, spares, depth);
    }
    const int spare = lua_gettop(L);
    copyJsonSettings(L, lua_upvalueindex(3), spare);
    lua_getfield(L, spare, "encode");
    lua_remove(L, spare);
}

// An instance's encode. lua-cjson keeps one encode buffer per instance, and
// encode copies its result out of it with a push that may run the collector:
// a finalizer that encodes with the same instance there would write into the
// buffer the outer encode is still copying. The outermost encode of an
// instance uses the instance itself (upvalue 1, its encode); one inside it
// uses a spare instance of its depth, whose buffer is its own. Each keeps its
// buffer, as the library does by default: a buffer of a call's own would be
// lost whenever an error from inside (a finalizer's) jumped past the encode.
int encodeInTurn(lua_State* L) {
    checkOneArgument(L);
    int* depth = static_cast<int*>(lua_touserdata(L, lua_upvalueindex(2)));
    const int args = lua_gettop(L);
    if (*depth == 0) {
        lua_pushvalue(L, lua_upvalueindex(1));
    } else {
        pushSpareEncode(L, *depth);
    }
    lua_insert(L, 1);
    ++*depth;
    const int status = lua_pcall(L, args, LUA_MULTRET, 0);
    --*depth;
    if (status != 0) {
        return lua_error(L);
    }
    return lua_gettop(L);
}

// An instance's decode: the library's, wrapped as a boundary (upvalue 1).
int decodeChecked(lua_State* L) {
    checkOneArgument(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Every cjson instance scripts get: encode and decode as above. The safe
// encode and decode catch every error inside them in a protected call of
// their own, a finalizer's too (the collector runs where they allocate): they
// are protected boundaries. Its new() makes instances settled the same way.
void settleJsonInstance(lua_State* L, int instance) {
    lua_getfield(L, instance, "new");
    const int libraryNew = lua_gettop(L);
    lua_getfield(L, instance, "encode");
    if (lua_isfunction(L, -1) && lua_isfunction(L, libraryNew)) {
        kiln::bind::wrapAsBoundary(L);
        *static_cast<int*>(lua_newuserdata(L, sizeof(int))) = 0;
        lua_pushvalue(L, instance);
        lua_newtable(L);
        lua_pushvalue(L, libraryNew);
        lua_pushcclosure(L, encodeInTurn, 5);
        lua_setfield(L, instance, "encode");
    } else {
        lua_pop(L, 1);
    }
    lua_getfield(L, instance, "decode");
    if (lua_isfunction(L, -1)) {
        kiln::bind::wrapAsBoundary(L);
        lua_pushcclosure(L, decodeChecked, 1);
        lua_setfield(L, instance, "decode");
    } else {
        lua_pop(L, 1);
    }
    if (lua_isfunction(L, libraryNew)) {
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

} // namespace

int luaopen_lua_extensions_more(lua_State* L) {
    if (!L) {
        return 0;
    }
    // Each under every name its package installs it by. The engine's cjson
    // has always been the safe variant, which the library installs as
    // "cjson.safe"; "lsqlite3complete" is the SQLite module's build that
    // carries its own SQLite.
    kiln::bind::preloadLibrary(L, {"cjson", "cjson.safe"}, openJson);
    kiln::bind::preloadLibrary(L, {"zlib"}, luaopen_zlib);
    kiln::bind::preloadLibrary(L, {"pack"}, luaopen_pack);
    kiln::bind::preloadLibrary(L, {"lfs"}, luaopen_file_system);
    kiln::bind::preloadLibrary(L, {"lsqlite3", "lsqlite3complete"}, luaopen_lsqlite3);
    return 1;
}
