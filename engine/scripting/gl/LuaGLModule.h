#pragma once

struct lua_State;

namespace kiln::luagl {

// The number of functions of the "gl" module.
constexpr int kFunctionCount = 128;

// Opens the module "gl" in the table on top of the stack (tolua++ must be
// open) and fills it with the GL functions.
void registerGLModule(lua_State* L);

}  // namespace kiln::luagl
