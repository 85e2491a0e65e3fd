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

// The names (without ".lua") of the Lua files in `folder`, sorted: the
// parameters of a test that runs each file in a fresh state.
std::vector<std::string> luaFilesIn(const std::string& folder);

// Runs a file in protected mode; its error message with a traceback, or empty.
std::string runLuaFile(lua_State* L, const std::string& path);

} // namespace kiln::test
