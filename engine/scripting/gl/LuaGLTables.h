#pragma once

extern "C" {
#include <lauxlib.h>
}

// The "gl" functions of the module's other files, each list ending with nulls.
namespace kiln::luagl {

// Buffers, textures, uniform and attribute arrays, element draws, pixel reads.
const luaL_Reg* dataFunctions();
// Object names, shader and program queries, uniform reads, extensions.
const luaL_Reg* queryFunctions();

}  // namespace kiln::luagl
