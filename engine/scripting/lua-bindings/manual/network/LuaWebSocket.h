#pragma once

#include "network/WebSocket.h"

struct lua_State;

namespace kiln {

// The script-facing WebSocket: a client that is its own delegate and turns
// open, message and close into calls of the script functions stored under
// handler kinds 16 to 18. Lua owns it and deletes it when it collects it.
class LuaWebSocket : public network::WebSocket, public network::WebSocket::Delegate {
public:
    ~LuaWebSocket() override;
    void onOpen(network::WebSocket* ws) override;
    void onMessage(network::WebSocket* ws, const network::WebSocket::Data& data) override;
    void onClose(network::WebSocket* ws) override;
    void onError(network::WebSocket* ws, const network::WebSocket::ErrorCode& error) override;
};

} // namespace kiln

// The class "cc.WebSocket" and its functions, then its handler functions.
int tolua_web_socket_open(lua_State* L);
int register_web_socket_manual(lua_State* L);
