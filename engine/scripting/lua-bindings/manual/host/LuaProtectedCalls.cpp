#include "scripting/lua-bindings/manual/host/LuaProtectedCalls.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace kiln::bind {

namespace {

// After a protected call or resume made by the boundary function running in
// `L`: the boundary is no binding, so nothing kept at its own level or
// deeper in `L` is anyone's any more, nor anything kept in `resumed`.
void leaveBoundary(lua_State* L, lua_State* resumed = nullptr) {
    if (g_errorsKept) {
        dropKeptInside(L, callLevel(L) - 1, resumed);
    }
}

// pcall and xpcall.
int boundaryCall(lua_State* L) {
    const int count = runUpvalueFunction(L, 1);
    leaveBoundary(L);
    return count;
}

// A library function (upvalue 1, maybe a closure) that catches errors in a
// protected call of its own.
int libraryBoundary(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    leaveBoundary(L);
    return lua_gettop(L);
}

// coroutine.resume: no binding runs in the coroutine once it has answered.
int boundaryResume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    const int count = runUpvalueFunction(L, 1);
    leaveBoundary(L, co);
    return count;
}

// What coroutine.wrap answers: resumes its coroutine (upvalue 1) through the
// base library's resume (upvalue 2), and raises its error with the caller's
// position in front of a text.
int boundaryWrapped(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    const int count = runUpvalueFunction(L, 2);
    leaveBoundary(L, co);
    // The answer is the top `count` values: a flag, then the results or the error.
    const int flag = lua_gettop(L) - count + 1;
    if (!lua_toboolean(L, flag)) {
        if (lua_isstring(L, -1)) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        return lua_error(L);
    }
    return count - 1;
}

// coroutine.wrap: its coroutine is made by the base library's create
// (upvalue 1), which checks the function; upvalue 2 is its resume.
int boundaryWrap(lua_State* L) {
    runUpvalueFunction(L, 1);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushcclosure(L, boundaryWrapped, 2);
    return 1;
}

} // namespace

void installProtectedCalls(lua_State* L) {
    for (const char* name : {"pcall", "xpcall"}) {
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        if (lua_iscfunction(L, -1)) {
            lua_pushcclosure(L, boundaryCall, 1);
            lua_setfield(L, LUA_GLOBALSINDEX, name);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "resume");
        lua_getfield(L, -2, "create");
        if (lua_iscfunction(L, -2) && lua_iscfunction(L, -1)) {
            lua_pushvalue(L, -2);
            lua_pushcclosure(L, boundaryWrap, 2);
            lua_setfield(L, -3, "wrap");
            lua_pushcclosure(L, boundaryResume, 1);
            lua_setfield(L, -2, "resume");
        } else {
            lua_pop(L, 2);
        }
    }
    lua_pop(L, 1);
}

void wrapAsBoundary(lua_State* L) { lua_pushcclosure(L, libraryBoundary, 1); }

} // namespace kiln::bind
