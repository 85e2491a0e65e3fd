#pragma once

#include "scene/Camera.h"

struct lua_State;

// Frame helpers (via=) of the generated scene rows.
namespace kiln::bind {

// The camera whose pass is being visited, or null. The engine hands it out
// read-only; a script holds it like any camera object.
inline Camera* visitingCamera(lua_State*) { return const_cast<Camera*>(Camera::getVisitingCamera()); }

} // namespace kiln::bind
