#include "scripting/lua-bindings/manual/host/LuaMetamethodGuards.h"

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaClassTables.h"

extern "C" {
#include <lauxlib.h>
}

namespace kiln::bind {

namespace {

// Class chains are short; a longer walk is a loop someone built.
constexpr int kMaxChain = 64;

int refuse(lua_State* L, const char* function) {
    return run(L, function, [function](BindError& err) {
        return err.formatted("%s: an object of a bound class (or a class table) expected", function);
    });
}

// Whether the value at `index` is a full userdata whose metatable is a
// class table (tolua++ records every one as registry[mt] = type name).
bool isClassObject(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) {
        return false;
    }
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool known = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 1);
    return known;
}

// Whether the object at `index` is of the class named by the string at
// `typeIndex`, or of a class derived from it.
bool isObjectOf(lua_State* L, int index, int typeIndex) {
    if (!isClassObject(L, index)) {
        return false;
    }
    lua_getmetatable(L, index);
    const int mt = lua_gettop(L);
    lua_pushvalue(L, mt);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool match = lua_rawequal(L, -1, typeIndex) != 0;
    lua_pop(L, 1);
    if (!match) {
        lua_pushstring(L, "tolua_super");
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, mt);
            lua_rawget(L, -2);
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, typeIndex);
                lua_rawget(L, -2);
                match = lua_toboolean(L, -1) != 0;
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, mt - 1);
    return match;
}

// Pushes the box table (object pointer -> userdata) the userdata at `index`
// was stored in: its class record's, which a twin metatable shares, or the
// one its metatable names.
void pushBoxTableOfObject(lua_State* L, int index) {
    const ClassInfo* info = classInfoOf(L, index);
    if (info && info->uboxRef != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, info->uboxRef);
    } else if (lua_getmetatable(L, index)) {
        pushBoxTable(L, -1);
        lua_remove(L, -2);
    } else {
        lua_pushnil(L);
    }
}

// Empties the box at `index` (its first word is the object pointer), takes it
// out of its box table and drops the object from tolua++'s table of objects
// Lua owns. The state's close finalizes without clearing weak tables first:
// left in the box table, the empty box would be what a later finalizer's
// fresh push of the same, living object answers (cc.UserDefault:getInstance()).
void emptyBox(lua_State* L, int index, void* object) {
    if (void** box = static_cast<void**>(lua_touserdata(L, index))) {
        if (lua_objlen(L, index) >= sizeof(void*) && *box == object) {
            *box = nullptr;
        }
    }
    if (!object) {
        return;
    }
    pushBoxTableOfObject(L, index);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_rawget(L, -2);
        // A box made for the object since (a finalizer took it back) stays.
        const bool stored = lua_rawequal(L, -1, index) != 0;
        lua_pop(L, 1);
        if (stored) {
            lua_pushlightuserdata(L, object);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void* boxedPointer(lua_State* L, int index) {
    void** box = static_cast<void**>(lua_touserdata(L, index));
    return box && lua_objlen(L, index) >= sizeof(void*) ? *box : nullptr;
}

// Hands the `args` values on the stack to the original metamethod (upvalue
// 1) when the first is an object of a bound class; refuses anything else.
int toOriginal(lua_State* L, const char* metamethod, int args, int results) {
    if (!isClassObject(L, 1)) {
        return refuse(L, metamethod);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, args, results);
    return results;
}

// __index: upvalue 1 is the original.
int guardedIndex(lua_State* L) {
    lua_settop(L, 2);
    if (lua_type(L, 1) == LUA_TTABLE) {
        // A class table (or any table): its own keys, then its bases'.
        lua_pushvalue(L, 1);
        for (int depth = 0; depth < kMaxChain && lua_istable(L, -1); ++depth) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1)) {
                return 1;
            }
            lua_pop(L, 1);
            if (!lua_getmetatable(L, -1)) {
                break;
            }
            lua_remove(L, -2);
        }
        lua_pushnil(L);
        return 1;
    }
    return toOriginal(L, "__index", 2, 1);
}

// __newindex: upvalue 1 is the original.
int guardedNewindex(lua_State* L) {
    lua_settop(L, 3);
    if (lua_type(L, 1) == LUA_TTABLE) {
        // A field stored in a class table stays in that table (a nil key
        // raises Lua's own error).
        lua_rawset(L, 1);
        return 0;
    }
    return toOriginal(L, "__newindex", 3, 0);
}

// __gc and ".collector": upvalue 1 is the original, upvalue 2 the class's
// type name.
int guardedCollector(lua_State* L) {
    lua_settop(L, 1);
    if (!isObjectOf(L, 1, lua_upvalueindex(2))) {
        return refuse(L, "__gc");
    }
    void* object = boxedPointer(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    emptyBox(L, 1, object);
    return 0;
}

bool isGuard(lua_State* L, int index) {
    lua_CFunction fn = lua_tocfunction(L, index);
    return fn == guardedIndex || fn == guardedNewindex || fn == guardedCollector;
}

// Wraps the function stored under `key` in the class table at `table`.
void wrapField(lua_State* L, int table, const char* key, lua_CFunction guard, bool withType) {
    lua_pushstring(L, key);
    lua_rawget(L, table);
    if (!lua_isfunction(L, -1) || isGuard(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    int upvalues = 1;
    if (withType) {
        lua_pushvalue(L, table);
        lua_rawget(L, LUA_REGISTRYINDEX);
        upvalues = 2;
    }
    lua_pushcclosure(L, guard, upvalues);
    lua_pushstring(L, key);
    lua_insert(L, -2);
    lua_rawset(L, table);
}

} // namespace

void wrapIndexFunction(lua_State* L) {
    if (!lua_isfunction(L, -1) || isGuard(L, -1)) {
        return;
    }
    lua_pushcclosure(L, guardedIndex, 1);
}

void guardClassTables(lua_State* L) {
    const int top = lua_gettop(L);
    // Collected into a list first: the registry must not change during its
    // own walk.
    lua_newtable(L);
    const int list = lua_gettop(L);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TTABLE && lua_type(L, -1) == LUA_TSTRING) {
            lua_pushvalue(L, -2);
            lua_rawseti(L, list, ++count);
        }
        lua_pop(L, 1);
    }
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, list, i);
        const int table = lua_gettop(L);
        wrapField(L, table, "__index", guardedIndex, false);
        wrapField(L, table, "__newindex", guardedNewindex, false);
        wrapField(L, table, "__gc", guardedCollector, true);
        wrapField(L, table, ".collector", guardedCollector, true);
        lua_settop(L, list);
    }
    lua_settop(L, top);
}

} // namespace kiln::bind
