// The socket library's preload: its C modules linked in, its Lua modules
// compiled into the engine, all put in package.preload so that
// `require "socket"` works in any state, whatever the search paths, and no
// name of the library reaches the system's copies of its C modules.
#include <cstddef>

extern "C" {
#include <lauxlib.h>
#include <lua.h>

int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_socket_unix(lua_State* L);
int luaopen_socket_serial(lua_State* L);
}

#include "core/Log.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaPreload.h"
#include "scripting/lua-bindings/manual/host/LuaProtectedCalls.h"
#include "scripting/lua-bindings/manual/network/LuaSocketDns.h"

namespace kiln::luasocket {

struct Script {
    const char* name;
    const unsigned char* bytes;
    size_t size;
};

extern const Script kScripts[];
extern const size_t kScriptCount;

namespace {

// socket.protect(f): the function it answers runs f in a protected call of
// its own (catching the errors socket.try raises), so it is a protected
// boundary.
int protectAsBoundary(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    kiln::bind::wrapAsBoundary(L);
    return 1;
}

int openSocketCore(lua_State* L) {
    const int results = luaopen_socket_core(L);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "protect");
        lua_pushcclosure(L, protectAsBoundary, 1);
        lua_setfield(L, -2, "protect");
        settleDns(L, lua_gettop(L));
    }
    return results;
}

} // namespace

} // namespace kiln::luasocket

int luaopen_lua_extensions(lua_State* L) {
    int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    lua_getfield(L, -1, "preload");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    kiln::bind::preloadLibrary(L, {"socket.core"}, kiln::luasocket::openSocketCore);
    kiln::bind::preloadLibrary(L, {"mime.core"}, luaopen_mime_core);
    kiln::bind::preloadLibrary(L, {"socket.unix"}, luaopen_socket_unix);
    kiln::bind::preloadLibrary(L, {"socket.serial"}, luaopen_socket_serial);
    for (size_t i = 0; i < kiln::luasocket::kScriptCount; ++i) {
        const kiln::luasocket::Script& script = kiln::luasocket::kScripts[i];
        if (luaL_loadbuffer(L, reinterpret_cast<const char*>(script.bytes), script.size, script.name) != 0) {
            kiln::log("luaopen_lua_extensions: cannot load %s: %s", script.name, lua_tostring(L, -1));
            lua_pop(L, 1);
            continue;
        }
        lua_setfield(L, -2, script.name);
    }
    lua_settop(L, top);
    return 0;
}
