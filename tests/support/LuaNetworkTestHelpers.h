#pragma once

extern "C" {
#include <lua.h>
}

namespace kiln::test {

// Adds the network helpers to the table kiln_test of a Lua test state:
//   http_server()       base URL of an HTTP server with the routes of
//                       LuaNetworkTestHelpers.cpp (started on first use)
//   ws_server()         URL of an echoing WebSocket server (TestWebSocketServer)
//   ws_frames()         the data frames clients sent it: {opcode, fin, size, payload}
//   ws_handshakes()     the heads of the upgrade requests it received
//   ws_sessions()       its WebSocket sessions still open
//   http_requests(path) requests the HTTP server got for a path: {method, target, body, headers}
//   sleep(ms)           waits on this thread
//   wait_until(fn, s)   runs frames until fn() is true or s seconds pass; answers fn()
void registerNetworkTestHelpers(lua_State* L);

// Stops the servers the helpers started. Called after each Lua test file.
void stopNetworkTestServers();

} // namespace kiln::test
