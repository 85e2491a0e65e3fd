// tolua.cast of the deprecated script API: names through the cast table,
// objects only under a type they are.
#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/Ref.h"
#include "scripting/lua-bindings/manual/deprecated/LuaDeprecatedShared.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"

namespace kiln::deprecated {
namespace {

// Whether the Lua type `type` is `target` or derives from it.
bool isA(lua_State* L, const char* type, const char* target) {
    if (std::strcmp(type, target) == 0) {
        return true;
    }
    const int top = lua_gettop(L);
    bool result = false;
    lua_pushstring(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    luaL_getmetatable(L, type);
    if (lua_istable(L, -2) && lua_istable(L, -1)) {
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, target);
            lua_rawget(L, -2);
            result = lua_toboolean(L, -1) != 0;
        }
    }
    lua_settop(L, top);
    return result;
}

bool excludedFromStripping(const std::string& name) {
    for (const char* kept : {"CCBAnimationManager", "CCString", "CCPoint", "CCRect", "CCSize", "CCArray"}) {
        if (name.find(kept) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string castTarget(const std::string& name) {
    auto it = g_typeCast.find(name);
    return it != g_typeCast.end() ? it->second : name;
}

} // namespace

// tolua.cast(value, typeName): the object under that type when it is one.
// Raw pointers (light userdata) are refused: nothing says what they point at.
int castDeprecated(lua_State* L) {
    if (!lua_isstring(L, 2)) {
        lua_pushnil(L);
        return 1;
    }
    std::string name = lua_tostring(L, 2);
    if (name.size() >= 2 && name.compare(0, 2, "CC") == 0 && !excludedFromStripping(name)) {
        name = name.substr(2);
        if (name.empty()) {
            lua_pushnil(L);
            return 1;
        }
    }
    std::string target = castTarget(name);
    if (lua_type(L, 1) != LUA_TUSERDATA) {
        if (lua_islightuserdata(L, 1)) {
            log("tolua.cast: refusing a raw pointer as '%s'", target.c_str());
        }
        lua_pushnil(L);
        return 1;
    }
    void* stored = tolua_tousertype(L, 1, nullptr);
    if (!stored) {
        lua_pushnil(L);
        return 1;
    }
    // The value's own type must be the target or derive from it.
    const char* ownType = tolua_typename(L, 1);
    std::string own = ownType ? ownType : "";
    lua_pop(L, 1);  // tolua_typename pushes the name
    luaL_getmetatable(L, target.c_str());
    bool known = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!known) {
        lua_pushnil(L);
        return 1;
    }
    // Objects of the engine are pushed under their most derived type.
    if (isType(L, 1, "cc.Ref")) {
        Ref* ref = static_cast<Ref*>(stored);
        const char* mostDerived = getLuaTypeName<Ref>(ref, own.c_str());
        if (!mostDerived || !isA(L, mostDerived, target.c_str())) {
            log("tolua.cast: a '%s' is no '%s'", mostDerived ? mostDerived : own.c_str(), target.c_str());
            lua_pushnil(L);
            return 1;
        }
        object_to_luaval<Ref>(L, target.c_str(), ref);
        return 1;
    }
    if (!isA(L, own.c_str(), target.c_str())) {
        log("tolua.cast: a '%s' is no '%s'", own.c_str(), target.c_str());
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, 1);
    return 1;
}


} // namespace kiln::deprecated

int register_all_kiln_manual_deprecated(lua_State* L) {
    if (!L) {
        return 0;
    }
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, kiln::deprecated::castDeprecated);
        lua_setfield(L, -2, "cast");
    }
    lua_pop(L, 1);
    return 0;
}
