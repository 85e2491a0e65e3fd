#pragma once

struct lua_State;

// Searcher for `require`: strips a ".luac"/".lua" ending, turns dots into
// slashes and walks package.path trying ".luac" before ".lua" through the file
// utilities. Answers the loaded chunk, the load error text, or nothing.
extern "C" int kiln_lua_loader(lua_State* L);
