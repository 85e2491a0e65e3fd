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
//   http_file(path, s)  the HTTP server offers the bytes s at path (ranges too)
//   http_reply(p, n, s) the HTTP server answers p with status n and body s
//   md5(s)              the MD5 digest of s in lower-case hexadecimal
//   zip(path, entries)  writes a zip archive of {name, content} entries
//   sleep(ms)           waits on this thread
//   wait_until(fn, s)   runs frames until fn() is true or s seconds pass; answers fn()
void registerNetworkTestHelpers(lua_State* L);

// Stops the servers the helpers started. Called after each Lua test file.
void stopNetworkTestServers();

} // namespace kiln::test
