#pragma once

#include <algorithm>

extern "C" {
#include <lua.h>
}

#include "core/Ref.h"
#include "core/math/Vec2.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaConversionHelpers.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

// Conversions of the physics records. They are templates over the record
// types so that this header does not pull in the physics engine: the physics
// bindings instantiate them with PhysicsMaterial, PhysicsRayCastInfo and
// PhysicsContactData.

// Reads "density", "restitution" and "friction" (missing keys read as 0).
template <class Material>
bool luaval_to_physics_material(lua_State* L, int index, Material* out, const char* = "") {
    if (!L || !out || !lua_istable(L, index)) {
        return false;
    }
    int table = kiln::luaconv::absIndex(L, index);
    out->density = static_cast<float>(kiln::luaconv::fieldNumber(L, table, "density"));
    out->restitution = static_cast<float>(kiln::luaconv::fieldNumber(L, table, "restitution"));
    out->friction = static_cast<float>(kiln::luaconv::fieldNumber(L, table, "friction"));
    return true;
}

template <class Material>
void physics_material_to_luaval(lua_State* L, const Material& material) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    lua_pushstring(L, "density");
    lua_pushnumber(L, material.density);
    lua_rawset(L, -3);
    lua_pushstring(L, "restitution");
    lua_pushnumber(L, material.restitution);
    lua_rawset(L, -3);
    lua_pushstring(L, "friction");
    lua_pushnumber(L, material.friction);
    lua_rawset(L, -3);
}

// "shape" (nil without one), "start", "ended" (end is a Lua keyword),
// "contact", "normal" and "fraction"; the user data is not converted.
template <class RayCastInfo>
void physics_raycastinfo_to_luaval(lua_State* L, const RayCastInfo& info) {
    if (!L) {
        return;
    }
    lua_newtable(L);
    lua_pushstring(L, "shape");
    if (info.shape) {
        kiln::Ref* shape = info.shape;
        toluafix_pushusertype_ccobject(L, static_cast<int>(shape->_ID), &shape->_luaID, shape, "cc.PhysicsShape");
    } else {
        lua_pushnil(L);
    }
    lua_rawset(L, -3);
    const char* const keys[] = {"start", "ended", "contact", "normal"};
    const kiln::Vec2* points[] = {&info.start, &info.end, &info.contact, &info.normal};
    for (int i = 0; i < 4; ++i) {
        lua_pushstring(L, keys[i]);
        vec2_to_luaval(L, *points[i]);
        lua_rawset(L, -3);
    }
    lua_pushstring(L, "fraction");
    lua_pushnumber(L, info.fraction);
    lua_rawset(L, -3);
}

// "points" (the points in use), "normal" and "POINT_MAX"; nil for a null record.
template <class ContactData>
void physics_contactdata_to_luaval(lua_State* L, const ContactData* data) {
    if (!L) {
        return;
    }
    if (!data) {
        lua_pushnil(L);
        return;
    }
    lua_newtable(L);
    lua_pushstring(L, "points");
    lua_newtable(L);
    // A count outside the array would read past it.
    int count = std::clamp(static_cast<int>(data->count), 0, static_cast<int>(ContactData::POINT_MAX));
    for (int i = 0; i < count; ++i) {
        vec2_to_luaval(L, data->points[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_rawset(L, -3);
    lua_pushstring(L, "normal");
    vec2_to_luaval(L, data->normal);
    lua_rawset(L, -3);
    lua_pushstring(L, "POINT_MAX");
    lua_pushnumber(L, ContactData::POINT_MAX);
    lua_rawset(L, -3);
}
