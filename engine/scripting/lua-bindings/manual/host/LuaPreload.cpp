#include "scripting/lua-bindings/manual/host/LuaPreload.h"

namespace kiln::bind {

namespace {

// A library's loader under one of its names: upvalue 1 is its opener,
// upvalue 2 a table that all its names share, holding at [1] what the
// opener answered once it ran.
int openOnce(lua_State* L) {
    const int opened = lua_upvalueindex(2);
    lua_rawgeti(L, opened, 1);
    if (!lua_isnil(L, -1)) {
        return 1;
    }
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, -1);
        lua_rawseti(L, opened, 1);
    }
    return 1;
}

} // namespace

void preloadLibrary(lua_State* L, std::initializer_list<const char*> names, lua_CFunction open) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            const int preload = lua_gettop(L);
            lua_newtable(L);
            const int opened = lua_gettop(L);
            for (const char* name : names) {
                lua_pushcfunction(L, open);
                lua_pushvalue(L, opened);
                lua_pushcclosure(L, openOnce, 2);
                lua_setfield(L, preload, name);
            }
        }
    }
    lua_settop(L, top);
}

} // namespace kiln::bind
