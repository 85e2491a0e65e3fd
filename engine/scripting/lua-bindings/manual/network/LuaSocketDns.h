#pragma once

struct lua_State;

namespace kiln::luasocket {

// Replaces toip and tohostname in the dns table of the socket library's core
// module (the table at `core`; `require "socket"` answers the same table)
// with functions that answer what the library's do, over the reentrant
// resolver calls. The library's read the resolver's one static record, and
// inet_ntoa's static text, across pushes that may run the collector, whose
// finalizers may look another name up.
void settleDns(lua_State* L, int core);

} // namespace kiln::luasocket
