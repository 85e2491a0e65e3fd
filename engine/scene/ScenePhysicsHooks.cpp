#include "scene/ScenePhysicsHooks.h"

namespace kiln {

namespace {
// Constant-initialised: the physics area may install its hooks from a static
// initialiser of its own.
ScenePhysicsHooks* g_scenePhysicsHooks = nullptr;
} // namespace

ScenePhysicsHooks* ScenePhysicsHooks::get() { return g_scenePhysicsHooks; }

void ScenePhysicsHooks::install(ScenePhysicsHooks* hooks) { g_scenePhysicsHooks = hooks; }

} // namespace kiln
