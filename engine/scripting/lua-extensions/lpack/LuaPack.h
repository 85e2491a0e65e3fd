#pragma once

struct lua_State;

// The "pack" library: adds string.pack and string.unpack, which convert
// between Lua values and byte strings described by a format of letters.
// Returns no value.
extern "C" int luaopen_pack(lua_State* L);
