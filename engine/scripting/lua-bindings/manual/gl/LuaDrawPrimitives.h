#pragma once

struct lua_State;

namespace kiln::manual {

// The module "DrawPrimitives" with its 16 functions, inside the open module.
void registerDrawPrimitives(lua_State* L);

}  // namespace kiln::manual
