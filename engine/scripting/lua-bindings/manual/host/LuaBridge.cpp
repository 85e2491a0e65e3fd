/*
 * Keeps script functions alive for platform code by giving each one an integer id and a retain
 * count, both held in two registry tables. retainLuaFunction maps a function to its id (making one
 * if needed) and adds one to its count. releaseLuaFunctionById takes one away and drops both
 * entries once the count would reach zero. pushLuaFunctionById finds a function again from its id.
 * The push and release calls work on s_luaState, which must be set first.
 */
#include "scripting/lua-bindings/manual/host/LuaBridge.h"

extern "C" {
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaEngine.h"

namespace kiln {

namespace {
// Registry key of the table mapping each retained function (as key) to its id, so retaining the
// same function twice finds the same id.
const char* const kFunctionIds = "lua_bridge_function_id";
// Registry key of the table mapping each id to its retain count.
const char* const kRetainCounts = "lua_bridge_function_id_retain";

// Pushes registry[name].
void pushRegistryField(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Creates registry[name] as a new table when it is absent or not a table, and leaves the stack as
// it found it.
void ensureTable(lua_State* L, const char* name) {
    pushRegistryField(L, name);
    bool missing = !lua_istable(L, -1);
    lua_pop(L, 1);
    if (missing) {
        lua_pushstring(L, name);
        lua_newtable(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

// The stack of the engine's state when `L` is that state: its entries keep
// a raising finalizer from ending the program.
LuaStack* stackOf(lua_State* L) {
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack && stack->getLuaState() == L ? stack : nullptr;
}
} // namespace

lua_State* LuaBridge::s_luaState = nullptr;
int LuaBridge::s_newFunctionId = 0;

LuaStack* LuaBridge::getStack() { return LuaEngine::getInstance()->getLuaStack(); }

int LuaBridge::retainLuaFunction(lua_State* L, int functionIndex, int* retainCountOut) {
    int top = lua_gettop(L);
    // Makes the index absolute, because the pushes below shift what a negative index points at;
    // for example, top 5 and index -1 give 5.
    int function = functionIndex < 0 ? top + functionIndex + 1 : functionIndex;
    ensureTable(L, kFunctionIds);
    ensureTable(L, kRetainCounts);

    pushRegistryField(L, kFunctionIds);
    lua_pushvalue(L, function);
    lua_rawget(L, -2);
    int functionId;
    if (lua_isnumber(L, -1)) {
        functionId = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
    } else {
        lua_pop(L, 1);
        // Ids start at 1 and only grow, so an id freed by a release is never handed out again.
        functionId = ++s_newFunctionId;
        lua_pushvalue(L, function);
        lua_pushinteger(L, functionId);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);

    pushRegistryField(L, kRetainCounts);
    lua_pushinteger(L, functionId);
    lua_rawget(L, -2);
    // A missing count starts at 1; otherwise the count goes up by one, for example from 2 to 3.
    int count = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) + 1 : 1;
    lua_pop(L, 1);
    lua_pushinteger(L, functionId);
    lua_pushinteger(L, count);
    lua_rawset(L, -3);

    // Restores the caller's stack, so the function stays at its index.
    lua_settop(L, top);
    if (retainCountOut) {
        *retainCountOut = count;
    }
    return functionId;
}

int LuaBridge::pushLuaFunctionById(int functionId) {
    lua_State* L = s_luaState;
    if (!L) {
        return 0;
    }
    int top = lua_gettop(L);
    pushRegistryField(L, kFunctionIds);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    lua_pushnil(L);
    // The id table is keyed by function, so finding an id means walking the entries until one's
    // value matches.
    while (lua_next(L, -2) != 0) {
        int id = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        if (id == functionId) {
            // Leaves the function on top with the id table below it.
            return -1;
        }
    }
    lua_settop(L, top);
    return 0;
}

int LuaBridge::releaseLuaFunctionById(int functionId) {
    lua_State* L = s_luaState;
    if (!L) {
        return 0;
    }
    // Platform code releases from its own events: one entry (its registry
    // name pushes let the collector step). An entry that fails leaves the
    // count as it was and answers 0.
    LuaStack* stack = stackOf(L);
    // Without the engine's stack for this state, the release runs directly, outside an entry.
    if (!stack) {
        return releaseHere(L, functionId);
    }
    int remaining = 0;
    stack->enter([&] {
        remaining = releaseHere(L, functionId);
        return 0;
    });
    return remaining;
}

int LuaBridge::releaseHere(lua_State* L, int functionId) {
    int top = lua_gettop(L);
    pushRegistryField(L, kFunctionIds);
    pushRegistryField(L, kRetainCounts);
    if (!lua_istable(L, -1) || !lua_istable(L, -2)) {
        lua_settop(L, top);
        return 0;
    }
    lua_pushinteger(L, functionId);
    lua_rawget(L, -2);
    if (!lua_isnumber(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    int count = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    // Still retained: writes back count - 1 and keeps the function, so a count of 3 answers 2.
    if (count > 1) {
        lua_pushinteger(L, functionId);
        lua_pushinteger(L, count - 1);
        lua_rawset(L, -3);
        lua_settop(L, top);
        return count - 1;
    }
    // Last release: clears the count entry, then pops the counts table so that the id table sits
    // at -1 for the walk.
    lua_pushinteger(L, functionId);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    // Find the function whose id it is, then remove it.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_isnumber(L, -1) && static_cast<int>(lua_tointeger(L, -1)) == functionId) {
            lua_pop(L, 1);
            // Copies the key so that rawset can clear the entry; the walk stops right after, so
            // lua_next never runs on the changed table.
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, -4);
            break;
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return 0;
}

} // namespace kiln
