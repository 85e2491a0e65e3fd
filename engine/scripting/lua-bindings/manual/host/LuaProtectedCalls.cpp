#include "scripting/lua-bindings/manual/host/LuaProtectedCalls.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace kiln::bind {

namespace {

// pcall and xpcall: the base library's few lines, done here so that a call
// costs what it costs there.
int boundaryPcall(lua_State* L) {
    luaL_checkany(L, 1);
    const int status = acrossBoundary([&] { return lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0); });
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

int boundaryXpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_insert(L, 1);  // the handler under the function
    const int status = acrossBoundary([&] { return lua_pcall(L, 0, LUA_MULTRET, 1); });
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

// The base library's coroutine.resume: the same C function in every state,
// so kept once rather than read from an upvalue on every call.
lua_CFunction s_baseResume = nullptr;

int boundaryResume(lua_State* L) {
    return acrossBoundary([&] { return s_baseResume(L); });
}

// What a resume that Lua refuses calls the coroutine.
const char* const kStatusNames[] = {"running", "suspended", "normal", "dead"};
enum Status { Running, Suspended, Normal, Dead };

Status statusOf(lua_State* L, lua_State* co) {
    if (L == co) {
        return Running;
    }
    switch (lua_status(co)) {
    case LUA_YIELD:
        return Suspended;
    case 0: {
        lua_Debug ar;
        if (lua_getstack(co, 0, &ar) > 0) {
            return Normal;
        }
        return lua_gettop(co) == 0 ? Dead : Suspended;
    }
    default:
        return Dead;
    }
}

// The base library's resume of `co` with the top `count` values, as its
// coroutine.wrap does it: the number of results moved onto `L`'s stack, or
// -1 with the error on top.
int resumeWith(lua_State* L, lua_State* co, int count) {
    const Status status = statusOf(L, co);
    if (!lua_checkstack(co, count)) {
        luaL_error(L, "too many arguments to resume");
    }
    if (status != Suspended) {
        lua_pushfstring(L, "cannot resume %s coroutine", kStatusNames[status]);
        return -1;
    }
    lua_xmove(L, co, count);
    lua_setlevel(L, co);
    const int answer = lua_resume(co, count);
    if (answer == 0 || answer == LUA_YIELD) {
        const int results = lua_gettop(co);
        if (!lua_checkstack(L, results + 1)) {
            luaL_error(L, "too many results to resume");
        }
        lua_xmove(co, L, results);
        return results;
    }
    lua_xmove(co, L, 1);
    return -1;
}

// What coroutine.wrap answers: resumes its coroutine (upvalue 1) and raises
// its error with the caller's position in front of a text. The base
// library's own lines, so that a value costs what it costs there.
int boundaryWrapped(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int results = acrossBoundary([&] { return resumeWith(L, co, lua_gettop(L)); });
    if (results < 0) {
        if (lua_isstring(L, -1)) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        return lua_error(L);
    }
    return results;
}

// coroutine.wrap: its coroutine is made by the base library's create
// (upvalue 1), which checks the function.
int boundaryWrap(lua_State* L) {
    runUpvalueFunction(L, 1);
    lua_pushcclosure(L, boundaryWrapped, 1);
    return 1;
}

// A library function (upvalue 1, maybe a closure) that catches errors in a
// protected call of its own.
int libraryBoundary(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    return acrossBoundary([&] {
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        return lua_gettop(L);
    });
}

// Replaces the C function `name` of the table at `table` with
// `replacement`, once; answers the function replaced (null: none).
lua_CFunction replace(lua_State* L, int table, const char* name, lua_CFunction replacement) {
    lua_getfield(L, table, name);
    lua_CFunction found = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (!found || found == replacement) {
        return nullptr;
    }
    lua_pushcfunction(L, replacement);
    lua_setfield(L, table, name);
    return found;
}

} // namespace

void installProtectedCalls(lua_State* L) {
    replace(L, LUA_GLOBALSINDEX, "pcall", boundaryPcall);
    replace(L, LUA_GLOBALSINDEX, "xpcall", boundaryXpcall);
    lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
    if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        if (lua_CFunction resume = replace(L, table, "resume", boundaryResume)) {
            s_baseResume = resume;
        }
        lua_getfield(L, table, "create");
        lua_getfield(L, table, "wrap");
        if (lua_iscfunction(L, -2) && lua_tocfunction(L, -1) != boundaryWrap) {
            lua_pop(L, 1);
            lua_pushcclosure(L, boundaryWrap, 1);
            lua_setfield(L, table, "wrap");
        } else {
            lua_pop(L, 2);
        }
    }
    lua_pop(L, 1);
}

void wrapAsBoundary(lua_State* L) { lua_pushcclosure(L, libraryBoundary, 1); }

} // namespace kiln::bind
