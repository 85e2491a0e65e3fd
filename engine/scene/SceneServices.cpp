/*
 * Holds the current scene services in one process-wide pointer; setCurrent also installs them as
 * render services, and get calls CoreServices::get first.
 */
#include "scene/SceneServices.h"

namespace kiln {

const char* SceneServices::EVENT_PROJECTION_CHANGED = "director_projection_changed";

namespace {

SceneServices* s_current = nullptr;

} // namespace

SceneServices* SceneServices::get() {
    CoreServices::get();
    return s_current;
}

SceneServices* SceneServices::peek() { return s_current; }

void SceneServices::setCurrent(SceneServices* services) {
    s_current = services;
    RenderServices::setCurrent(services);
}

} // namespace kiln
