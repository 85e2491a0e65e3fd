/*
 * Keeps four registry tables that link native objects and their script values: refid to pointer,
 * refid to type name, function id to function, and a strong root from pointer to pushed userdata.
 * toluafix_open must run first, because the push and remove functions rawget these tables and
 * index them without checking. An object's first push, made with a zero *p_refid, records its
 * refid. Removing by that refid unroots the object, clears its entries and nulls the pointer
 * inside its userdata. Function ids come from one counter shared by every state in the process.
 */
#include "scripting/lua-bindings/manual/tolua_fix.h"

#include <cstdio>

#include "core/Ref.h"
#include "scripting/lua-bindings/manual/LuaTypeRegistry.h"

namespace {
// The last function id handed out. Ids start at 1, so 0 never names a kept function.
int s_function_ref_id = 0;

// Stores a new table in the registry under `name`. With weakValues, a metatable whose __mode is
// "v" makes the table hold its values weakly.
void newRegistryTable(lua_State* L, const char* name, bool weakValues = false) {
    lua_pushstring(L, name);
    lua_newtable(L);
    if (weakValues) {
        lua_newtable(L);
        lua_pushliteral(L, "__mode");
        lua_pushliteral(L, "v");
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
}
} // namespace

int toluafix_last_function_refid() { return s_function_ref_id; }

// Must run before any other toluafix call on L, since later lookups by these names would otherwise
// find nil.
void toluafix_open(lua_State* L) {
    newRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    newRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    newRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    newRegistryTable(L, TOLUA_VALUE_ROOT);
}

// Always pushes exactly one value. It returns 0 with the userdata pushed, or -1 with nil pushed
// when ptr or p_refid is null, no Lua type name is found, or the type has no metatable.
int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* p_refid, void* ptr, const char* type) {
    if (ptr == nullptr || p_refid == nullptr) {
        lua_pushnil(L);
        return -1;
    }
    auto* ref = static_cast<kiln::Ref*>(ptr);
    const char* luaType = kiln::getLuaTypeName<kiln::Ref>(ref, type);
    if (!luaType) {
        lua_pushnil(L);
        return -1;
    }
    // tolua++ pushes nothing for an unregistered type; keep the stack balanced.
    luaL_getmetatable(L, luaType);
    bool known = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!known) {
        lua_pushnil(L);
        return -1;
    }

    // Only the first push records refid, and later pushes ignore the argument. The pointer and
    // type name stored here are what removal reads to find the object again.
    if (*p_refid == 0) {
        *p_refid = refid;
        lua_pushstring(L, TOLUA_REFID_PTR_MAPPING);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_pushinteger(L, refid);
        lua_pushlightuserdata(L, ptr);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        lua_pushstring(L, TOLUA_REFID_TYPE_MAPPING);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_pushinteger(L, refid);
        lua_pushstring(L, luaType);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    tolua_pushusertype(L, ptr, luaType);
    // Root the userdata: the type boxes hold their values weakly.
    lua_pushstring(L, TOLUA_VALUE_ROOT);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, ptr);
    // The userdata just pushed sits at -3, under the root table and the key, so this sets
    // root[ptr] = userdata and leaves the userdata on top after the pop.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 0;
}

// Returns 0 when removed and -2 when the refid has no pointer. Returns -1 for refid 0, a refid
// with no type, or a boxed value that is not userdata. Returns -3 when there is no userdata box or
// no entry for ptr. Every path after the refid check restores the stack to its height on entry.
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid) {
    if (refid == 0) {
        return -1;
    }
    int top = lua_gettop(L);

    lua_pushstring(L, TOLUA_REFID_PTR_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (ptr == nullptr) {
        lua_settop(L, top);
        return -2;
    }
    // The pointer entry is cleared before any later check, so a second removal of the same refid
    // returns -2.
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    lua_pushstring(L, TOLUA_REFID_TYPE_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        std::printf("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    // The type name stays on the stack while its table entry is cleared.
    int typeIndex = lua_gettop(L);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, typeIndex - 1);
    const char* type = lua_tostring(L, typeIndex);

    // The type's userdata box, or the shared one.
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    int uboxIndex = lua_gettop(L);

    // The root entry is dropped before the box checks, so even the -3 returns leave the userdata
    // collectable.
    lua_pushstring(L, TOLUA_VALUE_ROOT);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    if (!lua_istable(L, uboxIndex)) {
        lua_settop(L, top);
        return -3;
    }
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, uboxIndex);
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    if (!lua_isuserdata(L, -1)) {
        std::printf("[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: %s\n",
                    refid, ptr, lua_tostring(L, typeIndex));
        lua_settop(L, top);
        return -1;
    }
    // Drop the peer table and null the pointer the userdata holds.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
    lua_pop(L, 1);
    // Clearing the box entry makes a later push of an object at the same address build a fresh
    // userdata.
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, uboxIndex);

    lua_settop(L, top);
    return 0;
}

// Returns 0 when the value at lo is not a function. Otherwise it returns a new id under which the
// function stays reachable until toluafix_remove_function_by_refid. The third parameter is unused.
int toluafix_ref_function(lua_State* L, int lo, int) {
    if (!lua_isfunction(L, lo)) {
        return 0;
    }
    // A relative index is made absolute because the pushes below move the top, while
    // pseudo-indices such as LUA_REGISTRYINDEX stay as given. Example: with top 5, lo -1 gives 5.
    int index = lo < 0 && lo > LUA_REGISTRYINDEX ? lua_gettop(L) + lo + 1 : lo;
    ++s_function_ref_id;
    lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, s_function_ref_id);
    lua_pushvalue(L, index);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return s_function_ref_id;
}

// Pushes exactly one value: the function kept under refid, or nil when the id is unknown or the
// mapping table is absent.
void toluafix_get_function_by_refid(lua_State* L, int refid) {
    lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushinteger(L, refid);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// Accepts only an existing stack slot holding a function. Otherwise it fills err with the position
// and the "[not function]" type and returns 0.
int toluafix_isfunction(lua_State* L, int lo, const char*, int, tolua_Error* err) {
    int index = lo < 0 ? lua_gettop(L) + lo + 1 : lo;
    if (lua_gettop(L) >= index && index > 0 && lua_isfunction(L, lo)) {
        return 1;
    }
    err->index = lo;
    err->array = 0;
    err->type = "[not function]";
    return 0;
}

// Returns the stack position itself, and the table stays in that slot for the caller to read.
int toluafix_totable(lua_State*, int lo, int) { return lo; }

int toluafix_istable(lua_State* L, int lo, const char*, int def, tolua_Error* err) {
    return tolua_istable(L, lo, def, err);
}
