#pragma once

#include <string>
#include <vector>

#include "support/LogCapture.h"

extern "C" {
#include <lua.h>
}

namespace kiln::test {

// Registers minimal script classes ("cc.Ref", "cc.Node", "cc.Sprite") on a
// state so that object pushes can be tested before the generated bindings.
void registerTestLuaTypes(lua_State* L);

// Runs a chunk and fails the current test with the Lua error when it does not run.
void runLua(lua_State* L, const std::string& code);

} // namespace kiln::test
