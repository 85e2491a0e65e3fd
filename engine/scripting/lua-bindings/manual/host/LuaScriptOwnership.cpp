/*
 * Tracks whether Lua or native code frees objects that are not reference counted: a light-userdata
 * key in the registry's "tolua_gc" table marks Lua ownership, and clearing that key hands the
 * object back. Objects pushed as userdata are recorded in a process-wide set, and the names of
 * reported types in a list. When a recorded object dies, reportedGone calls forgetPlainObject once
 * per reported type name and then drops Lua ownership.
 */
#include "scripting/lua-bindings/manual/host/LuaScriptOwnership.h"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace kiln::bind {

namespace {
// Objects some userdata may hold. Such objects die far more often than
// scripts see them; only these need the Lua side touched.
std::unordered_set<const void*>& reported() {
    static std::unordered_set<const void*> objects;
    return objects;
}

std::vector<const char*>& reportedTypes() {
    static std::vector<const char*> types;
    return types;
}
} // namespace

// Any non-nil value under the key counts as owned. The stack ends as it started, also when
// "tolua_gc" is not a table.
bool scriptOwns(lua_State* L, const void* object) {
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool owned = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<void*>(object));
        lua_rawget(L, -2);
        owned = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return owned;
}

void takeFromScript(lua_State* L, const void* object) {
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<void*>(object));
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void giveTopToScript(lua_State* L) { tolua_register_gc(L, lua_gettop(L)); }

void reportDeletionOf(const char* luaType) {
    // Names are compared by content, so one name passed from different pointers is stored once.
    for (const char* known : reportedTypes()) {
        if (std::string_view(known) == luaType) {
            return;
        }
    }
    reportedTypes().push_back(luaType);
}

void noteReported(const void* object) { reported().insert(object); }

void reportedGone(lua_State* L, const void* object) {
    // An address that was never noted, or was already erased, returns here, so a second report is
    // a no-op. A null state still drops the record.
    if (reported().erase(object) == 0 || !L) {
        return;
    }
    // Each class hierarchy keeps its own box (or the shared one).
    for (const char* type : reportedTypes()) {
        forgetPlainObject(L, const_cast<void*>(object), type);
    }
    takeFromScript(L, object);
}

void plainObjectGone(lua_State* L, const void* object) {
    // The address is erased even if it was never noted, so a later reportedGone for it does
    // nothing.
    reported().erase(object);
    forgetPlainObject(L, const_cast<void*>(object), nullptr);
}

} // namespace kiln::bind
