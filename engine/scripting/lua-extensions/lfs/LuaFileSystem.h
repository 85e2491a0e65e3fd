#pragma once

struct lua_State;

// Debian's LuaFileSystem ("lfs") as scripts get it: the library's own table
// and functions, except that no answer is read from state a finalizer's call
// into lfs can change while the library pushes it (see the source). Returns
// the module table.
int luaopen_file_system(lua_State* L);
