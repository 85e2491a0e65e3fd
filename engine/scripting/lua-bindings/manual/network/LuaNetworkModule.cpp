// The network module of the game's launch: the socket library's preload,
// "cc.WebSocket" with its handler functions, and "cc.XMLHttpRequest".
extern "C" {
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/network/LuaMinXmlHttpRequest.h"
#include "scripting/lua-bindings/manual/network/LuaWebSocket.h"

int register_network_module(lua_State* L) {
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        luaopen_lua_extensions(L);
        tolua_web_socket_open(L);
        register_web_socket_manual(L);
        register_xml_http_request(L);
    }
    lua_pop(L, 1);
    return 1;
}
