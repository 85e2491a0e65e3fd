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

int boundaryPcall(lua_State* L) {
    luaL_checkany(L, 1);
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    leaveBoundary(L);
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

int boundaryXpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_insert(L, 1);  // the handler goes below the function
    const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    leaveBoundary(L);
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

// A coroutine's status as coroutine.status tells it.
enum CoroutineStatus { kRunning, kSuspended, kNormal, kDead };
const char* const kStatusNames[] = {"running", "suspended", "normal", "dead"};

CoroutineStatus coroutineStatus(lua_State* L, lua_State* co) {
    if (L == co) {
        return kRunning;
    }
    switch (lua_status(co)) {
    case LUA_YIELD:
        return kSuspended;
    case 0: {
        lua_Debug frame;
        if (lua_getstack(co, 0, &frame) > 0) {
            return kNormal;  // it resumed another one
        }
        return lua_gettop(co) == 0 ? kDead : kSuspended;  // finished, or not started
    }
    default:
        return kDead;  // ended by an error
    }
}

// Resumes `co` with the `narg` values on top of L: the count of values it
// answers (yielded or returned) moved onto L, or -1 with the error on top.
int resumeFrom(lua_State* L, lua_State* co, int narg) {
    const CoroutineStatus status = coroutineStatus(L, co);
    if (!lua_checkstack(co, narg)) {
        luaL_error(L, "too many arguments to resume");
    }
    if (status != kSuspended) {
        lua_pushfstring(L, "cannot resume %s coroutine", kStatusNames[status]);
        return -1;
    }
    lua_xmove(L, co, narg);
    lua_setlevel(L, co);
    const int result = lua_resume(co, narg);
    leaveBoundary(L, co);
    if (result == 0 || result == LUA_YIELD) {
        const int count = lua_gettop(co);
        if (!lua_checkstack(L, count + 1)) {
            luaL_error(L, "too many results to resume");
        }
        lua_xmove(co, L, count);
        return count;
    }
    lua_xmove(co, L, 1);
    return -1;
}

int boundaryResume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    const int count = resumeFrom(L, co, lua_gettop(L) - 1);
    if (count < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;  // false and the error
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(count + 1));
    return count + 1;
}

// What coroutine.wrap answers: resumes its coroutine, and raises its error
// with the caller's position in front of a text.
int boundaryWrapped(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int count = resumeFrom(L, co, lua_gettop(L));
    if (count < 0) {
        if (lua_isstring(L, -1)) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        lua_error(L);
    }
    return count;
}

int boundaryWrap(lua_State* L) {
    lua_State* co = lua_newthread(L);
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushcclosure(L, boundaryWrapped, 1);
    return 1;
}

int boundaryCall(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    leaveBoundary(L);
    return lua_gettop(L);
}

} // namespace

void installProtectedCalls(lua_State* L) {
    lua_pushcfunction(L, boundaryPcall);
    lua_setfield(L, LUA_GLOBALSINDEX, "pcall");
    lua_pushcfunction(L, boundaryXpcall);
    lua_setfield(L, LUA_GLOBALSINDEX, "xpcall");
    lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, boundaryResume);
        lua_setfield(L, -2, "resume");
        lua_pushcfunction(L, boundaryWrap);
        lua_setfield(L, -2, "wrap");
    }
    lua_pop(L, 1);
}

void wrapAsBoundary(lua_State* L) { lua_pushcclosure(L, boundaryCall, 1); }

} // namespace kiln::bind
