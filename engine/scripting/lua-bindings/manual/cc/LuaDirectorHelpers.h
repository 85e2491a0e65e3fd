#pragma once

struct lua_State;

namespace kiln {
class GLView;
} // namespace kiln

// Frame helpers (via=) of the generated director rows.
namespace kiln::bind {

// end of a GL view: a script holds no reference to release, so the director
// decides what it means (Director::endView).
void endView(lua_State* L, GLView* view);

} // namespace kiln::bind
