#pragma once

extern "C" {
#include <lua.h>
}

// Guards on the metamethods the engine installs on its class tables.
//
// A script can reach those functions directly (`cc.Node.__newindex(cc.Node,
// "x", 1)`, `cc.Ray.__index(cc.Ray)`, `cc.Director.__gc(cc.Director)`,
// `ray[".collector"](ray)`) and hand them a class table, a value of another
// kind or an object of another class. The binding library behind them reads
// such values as objects, recurses without end or frees an object twice; the
// guards let through only what the metamethods are made for and raise a Lua
// error for the rest:
// - __index and __newindex: an object of a bound class goes to the original;
//   a table (a class table reached through its bases) is read and written
//   as a plain table, through its bases for reads;
// - __gc and ".collector": only an object of the class or one derived from
//   it; the object's box is emptied afterwards, so a second call (or the
//   collector after a direct call) frees nothing.
namespace kiln::bind {

// Wraps the metamethods of every class table the state holds (idempotent).
// Run after modules are registered: the script host does it before it runs a
// script file or string.
void guardClassTables(lua_State* L);

// Replaces the function on top of the stack with its guarded __index.
void wrapIndexFunction(lua_State* L);

} // namespace kiln::bind
