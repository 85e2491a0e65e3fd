/*
 * Gives Lua tests an HTTP server and a WebSocket server that start when first needed, the records
 * those servers keep, and a few file and digest utilities. Each server lives in a file-wide
 * pointer: the first call that needs it creates and starts it, and later calls reuse it until
 * stopNetworkTestServers drops both. Functions that only read records never start a server, and
 * they answer an empty table when none is running.
 */
#include "support/LuaNetworkTestHelpers.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <lauxlib.h>
}
#include <minizip/zip.h>
#include <openssl/evp.h>

#include "support/TestHttpServer.h"
#include "support/TestWebSocketServer.h"

namespace kiln::test {

namespace {

// Null until first use and again after stopNetworkTestServers. A server that fails to start is not
// kept, so the next call tries again.
std::unique_ptr<TestHttpServer> s_http;
std::unique_ptr<TestWebSocketServer> s_ws;

TestHttpServer* httpServer() {
    if (s_http) {
        return s_http.get();
    }
    s_http = std::make_unique<TestHttpServer>();
    if (!s_http->start()) {
        s_http.reset();
        return nullptr;
    }
    TestHttpServer* server = s_http.get();
    // Routes are added only on the first successful start. /echo answers the method and the body
    // joined by a colon, so a POST with body hi gives POST:hi, with an X-Reply header.
    server->route("/echo", [](const TestHttpRequest& r) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", r.method + ":" + r.body);
        reply.headers.push_back({"X-Reply", "yes"});
        return reply;
    });
    server->route("/headers", [](const TestHttpRequest& r) {
        std::string lines;
        for (const auto& h : r.headers) {
            // An rfind from position 0 is a prefix test, so only headers whose names begin with X-
            // are listed, one Name: value line each.
            if (h.first.rfind("X-", 0) == 0) {
                lines += h.first + ": " + h.second + "\n";
            }
        }
        return TestHttpReply::text(200, "OK", lines);
    });
    server->route("/created", [](const TestHttpRequest&) { return TestHttpReply::text(201, "Created", "made"); });
    server->route("/nocontent", [](const TestHttpRequest&) { return TestHttpReply::text(204, "No Content", ""); });
    server->route("/missing", [](const TestHttpRequest&) { return TestHttpReply::text(404, "Not Found", "gone"); });
    server->route("/bytes", [](const TestHttpRequest&) {
        return TestHttpReply::text(200, "OK", std::string("\0\xff", 2));
    });
    server->route("/data.json", [](const TestHttpRequest&) { return TestHttpReply::text(200, "OK", "{\"a\":1}"); });
    server->route("/redirect", [server](const TestHttpRequest&) {
        return TestHttpReply::redirect(302, server->url("/echo"));
    });
    server->route("/slow", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", "late");
        reply.delayMs = 3000;
        return reply;
    });
    return server;
}

TestWebSocketServer* wsServer() {
    if (!s_ws) {
        s_ws = std::make_unique<TestWebSocketServer>();
        if (!s_ws->start()) {
            s_ws.reset();
        }
    }
    return s_ws.get();
}

int httpServerUrl(lua_State* L) {
    TestHttpServer* server = httpServer();
    if (!server) {
        return luaL_error(L, "the test HTTP server did not start");
    }
    lua_pushstring(L, server->url().c_str());
    return 1;
}

int wsServerUrl(lua_State* L) {
    TestWebSocketServer* server = wsServer();
    if (!server) {
        return luaL_error(L, "the test WebSocket server did not start");
    }
    lua_pushstring(L, server->url("/").c_str());
    return 1;
}

// Each frame becomes a table appended to the result at index i. lua_pushlstring keeps zero bytes
// in the payload, and size equals its length.
int wsFrames(lua_State* L) {
    lua_newtable(L);
    if (!s_ws) {
        return 1;
    }
    int i = 1;
    for (const TestWsFrame& frame : s_ws->frames()) {
        lua_newtable(L);
        lua_pushinteger(L, frame.opcode);
        lua_setfield(L, -2, "opcode");
        lua_pushboolean(L, frame.fin);
        lua_setfield(L, -2, "fin");
        lua_pushinteger(L, static_cast<lua_Integer>(frame.payload.size()));
        lua_setfield(L, -2, "size");
        lua_pushlstring(L, frame.payload.data(), frame.payload.size());
        lua_setfield(L, -2, "payload");
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

int wsHandshakes(lua_State* L) {
    lua_newtable(L);
    if (!s_ws) {
        return 1;
    }
    int i = 1;
    for (const std::string& head : s_ws->handshakes()) {
        lua_pushlstring(L, head.data(), head.size());
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

int wsSessions(lua_State* L) {
    lua_pushinteger(L, s_ws ? s_ws->liveSessions() : 0);
    return 1;
}

int httpRequests(lua_State* L) {
    std::string path = luaL_checkstring(L, 1);
    lua_newtable(L);
    if (!s_http) {
        return 1;
    }
    int i = 1;
    // Each request becomes {method, target, body, headers}. Headers are keyed by name, so when a
    // name repeats, the later value replaces the earlier one.
    for (const TestHttpRequest& r : s_http->requestsFor(path)) {
        lua_newtable(L);
        lua_pushstring(L, r.method.c_str());
        lua_setfield(L, -2, "method");
        lua_pushstring(L, r.target.c_str());
        lua_setfield(L, -2, "target");
        lua_pushlstring(L, r.body.data(), r.body.size());
        lua_setfield(L, -2, "body");
        lua_newtable(L);
        for (const auto& h : r.headers) {
            lua_pushstring(L, h.second.c_str());
            lua_setfield(L, -2, h.first.c_str());
        }
        lua_setfield(L, -2, "headers");
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

// http_file(path, content): the server offers the bytes at path (with ranges).
int httpFile(lua_State* L) {
    size_t size = 0;
    std::string path = luaL_checkstring(L, 1);
    const char* content = luaL_checklstring(L, 2, &size);
    // Both arguments are checked before the server is started, so a bad call raises a Lua error
    // without starting it. The content is copied with its length, so zero bytes survive.
    TestHttpServer* server = httpServer();
    if (!server) {
        return luaL_error(L, "the test HTTP server did not start");
    }
    server->file(path, std::string(content, size));
    return 0;
}

// http_reply(path, status, body): a fixed reply at path.
int httpReply(lua_State* L) {
    std::string path = luaL_checkstring(L, 1);
    int status = static_cast<int>(luaL_checkinteger(L, 2));
    size_t size = 0;
    const char* body = luaL_checklstring(L, 3, &size);
    std::string text(body, size);
    TestHttpServer* server = httpServer();
    if (!server) {
        return luaL_error(L, "the test HTTP server did not start");
    }
    // status and a copy of the body are captured by value, so the route does not depend on the Lua
    // string. The reason phrase is OK for 200 and Not Found for every other status.
    server->route(path, [status, text](const TestHttpRequest&) {
        return TestHttpReply::text(status, status == 200 ? "OK" : "Not Found", text);
    });
    return 0;
}

// md5(bytes): the digest as lower-case hexadecimal.
int md5Hex(lua_State* L) {
    size_t size = 0;
    const char* bytes = luaL_checklstring(L, 1, &size);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest writes length bytes, which is 16 for MD5. Each byte becomes two hex digits, high
    // half first, giving 32 characters.
    EVP_Digest(bytes, size, digest, &length, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    lua_pushstring(L, text.c_str());
    return 1;
}

// zip(path, {{name, content}, ...}): writes a zip archive; true when written.
int writeZip(lua_State* L) {
    std::string path = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    std::vector<std::pair<std::string, std::string>> entries;
    // Every entry is read before the archive is opened. An entry whose name is neither a string
    // nor a number is skipped, and missing content becomes empty. The pop of 3 removes the entry,
    // its name and its content.
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, 2)); ++i) {
        lua_rawgeti(L, 2, i);
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        size_t nameSize = 0;
        size_t size = 0;
        const char* name = lua_tolstring(L, -2, &nameSize);
        const char* content = lua_tolstring(L, -1, &size);
        if (name) {
            entries.emplace_back(std::string(name, nameSize), content ? std::string(content, size) : std::string());
        }
        lua_pop(L, 3);
    }
    // Once any step fails, ok stays false and the loop stops adding entries. Empty content skips
    // the write call and gives an entry with no data.
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    bool ok = zip != nullptr;
    for (const auto& entry : entries) {
        if (!ok) {
            break;
        }
        zip_fileinfo info{};
        ok = zipOpenNewFileInZip(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && (entry.second.empty() || zipWriteInFileInZip(zip, entry.second.data(),
                                                                static_cast<unsigned>(entry.second.size())) == ZIP_OK);
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose runs before ok is tested, so an opened archive is closed even after a failed entry.
    // The answer is true only when every entry and the close succeeded.
    ok = zip && zipClose(zip, nullptr) == ZIP_OK && ok;
    lua_pushboolean(L, ok);
    return 1;
}

int sleepMs(lua_State* L) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(luaL_checkinteger(L, 1))));
    return 0;
}

// os.time counts whole seconds, so with the default of 10 the loop gives up after more than 10 and
// at most 11 seconds. Each round calls kiln_test.step and then sleeps 2 ms, so the table must hold
// step by the time wait_until runs.
const char* const kWaitUntil = R"(
function kiln_test.wait_until(done, seconds)
    local limit = os.time() + (seconds or 10)
    while not done() do
        if os.time() > limit then
            return false
        end
        kiln_test.step()
        kiln_test.sleep(2)
    end
    return true
end
)";

} // namespace

void registerNetworkTestHelpers(lua_State* L) {
    static const luaL_Reg helpers[] = {
        {"http_server", httpServerUrl}, {"ws_server", wsServerUrl},     {"ws_frames", wsFrames},
        {"ws_handshakes", wsHandshakes}, {"ws_sessions", wsSessions},   {"http_requests", httpRequests},
        {"sleep", sleepMs},              {"http_file", httpFile},       {"http_reply", httpReply},
        {"md5", md5Hex},                 {"zip", writeZip},             {nullptr, nullptr},
    };
    // luaL_register creates or reuses the global table kiln_test and leaves it on the stack; the
    // pop puts the stack back as it was.
    luaL_register(L, "kiln_test", helpers);
    lua_pop(L, 1);
    // When the chunk fails, its error message is popped, wait_until stays undefined and no failure
    // is reported.
    if (luaL_dostring(L, kWaitUntil) != 0) {
        lua_pop(L, 1);
    }
}

void stopNetworkTestServers() {
    s_http.reset();
    s_ws.reset();
}

} // namespace kiln::test
