#pragma once

extern "C" {
#include <lua.h>
}

#include "physics/PhysicsMaterial.h"

// The physics records as the generated physics bindings read and push them,
// and the hand-written physics additions (LuaPhysicsManual.cpp).
namespace kiln {
struct PhysicsContactData;
} // namespace kiln

namespace kiln::bind {

// A material table: "density", "restitution" and "friction" (a missing key
// reads 0); anything but a table does not convert.
bool arg(lua_State* L, int index, PhysicsMaterial* out);
void push(lua_State* L, const PhysicsMaterial& material);
// A contact's data as a table ("points", "normal", "POINT_MAX"); nil for none.
void push(lua_State* L, const PhysicsContactData* data);

} // namespace kiln::bind

namespace kiln::manual {

// The entries taking or giving point tables (LuaPhysicsPoints.cpp).
void registerPhysicsPointAdditions(lua_State* L);

} // namespace kiln::manual
