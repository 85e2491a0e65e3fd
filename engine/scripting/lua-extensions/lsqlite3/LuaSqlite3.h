#pragma once

struct lua_State;

// The "lsqlite3" library over SQLite: sqlite3.open / open_memory give a
// database object with exec, prepare, the row iterators and the error
// queries; prepared statements step, bind and read columns. Returns the
// module table.
extern "C" int luaopen_lsqlite3(lua_State* L);
