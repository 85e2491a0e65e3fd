#include "scripting/lua-bindings/manual/host/LuaScriptOwnership.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/Log.h"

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

// With the box table on top and the object's light userdata at `key`.
void forgetInBox(lua_State* L, int key) {
    lua_pushvalue(L, key);
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, key);
    lua_pushnil(L);
    lua_rawset(L, -3);
}

// The object as a light userdata at 1. Nothing in the walk allocates (the
// name is pushed once, before it), so no finalizer can change the registry
// while lua_next goes through it.
int forgetInEveryBox(lua_State* L) {
    lua_settop(L, 1);
    lua_pushstring(L, "tolua_ubox");
    const int name = lua_gettop(L);
    // tolua++'s shared box, for classes registered without a box of their own.
    lua_pushvalue(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        forgetInBox(L, 1);
    }
    lua_pop(L, 1);
    // Every class hierarchy's box, through its classes' metatables.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_pushvalue(L, name);
            lua_rawget(L, -2);
            if (lua_istable(L, -1)) {
                forgetInBox(L, 1);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    takeFromScript(L, lua_touserdata(L, 1));
    return 0;
}
} // namespace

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
    for (const char* known : reportedTypes()) {
        if (std::string_view(known) == luaType) {
            return;
        }
    }
    reportedTypes().push_back(luaType);
}

void noteReported(const void* object) { reported().insert(object); }

void reportedGone(lua_State* L, const void* object) {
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
    reported().erase(object);
    if (!L || !object) {
        return;
    }
    // Reached from engine code outside any script call: a finalizer that the
    // protected call's own allocation runs may raise, which must not end the
    // program.
    if (lua_cpcall(L, &forgetInEveryBox, const_cast<void*>(object)) != 0) {
        log("[LUA ERROR] %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "error without a message");
        lua_pop(L, 1);
    }
}

} // namespace kiln::bind
