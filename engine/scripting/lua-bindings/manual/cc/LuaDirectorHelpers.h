#pragma once

struct lua_State;

namespace kiln {
class Director;
class GLView;
} // namespace kiln

// Frame helpers (via=) of the generated director rows.
namespace kiln::bind {

// end of a GL view: a script holds no reference to release, so the director
// decides what it means (Director::endView).
void endView(lua_State* L, GLView* view);

// init of the director is refused with a Lua error: the director is made
// once, with its services, and init would make every one again over the live
// ones (the scenes, nodes and frame driver hold the old).
bool initDirector(lua_State* L, Director* director);

} // namespace kiln::bind
