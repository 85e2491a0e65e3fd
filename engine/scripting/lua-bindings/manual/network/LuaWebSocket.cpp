/*
 * Binds a WebSocket client into Lua as the class "cc.WebSocket". Each socket is its own delegate
 * and forwards open, close and message to script functions that ScriptHandlerMgr keeps under the
 * socket's pointer and a handler kind. Scripts make sockets through three constructors that differ
 * only in how protocol names are given. Each constructor pushes the new object as owned by Lua, so
 * collecting it runs tolua_collect_WebSocket, which deletes it. tolua_web_socket_open must run
 * before register_web_socket_manual, since the latter adds the two handler functions to the type
 * the former declares.
 */
#include "scripting/lua-bindings/manual/network/LuaWebSocket.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/ScriptEngineManager.h"
#include "platform/LegacyArray.h"
#include "platform/LegacyString.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln {

namespace {

using Kind = ScriptHandlerMgr::HandlerType;

// A common script event (kind 9) for `handler`: the function gets the empty string.
void sendCommonEvent(int handler) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) {
        return;
    }
    CommonScriptData data(handler, "");
    ScriptEvent event(kCommonEvent, &data);
    engine->sendEvent(&event);
}

// Answers null unless a script engine is installed and a LuaEngine instance exists; onMessage then
// drops the frame.
LuaStack* currentStack() {
    if (!ScriptEngineManager::getInstance()->getScriptEngine()) {
        return nullptr;
    }
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

} // namespace

LuaWebSocket::~LuaWebSocket() {
    // The handlers go first, so that destroying a socket calls no script.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
    // Because the handlers are already gone, any callback that close leads to looks up handler 0
    // and sends nothing.
    close();
}

void LuaWebSocket::onOpen(network::WebSocket* ws) {
    auto* socket = dynamic_cast<LuaWebSocket*>(ws);
    // The cast recovers the LuaWebSocket, because handlers are stored under that pointer; any
    // other WebSocket type gets handler 0 and no event.
    int handler = socket ? ScriptHandlerMgr::getInstance()->getObjectHandler(socket, Kind::WEBSOCKET_OPEN) : 0;
    if (handler) {
        sendCommonEvent(handler);
    }
}

void LuaWebSocket::onClose(network::WebSocket* ws) {
    auto* socket = dynamic_cast<LuaWebSocket*>(ws);
    int handler = socket ? ScriptHandlerMgr::getInstance()->getObjectHandler(socket, Kind::WEBSOCKET_CLOSE) : 0;
    if (handler) {
        sendCommonEvent(handler);
    }
}

void LuaWebSocket::onMessage(network::WebSocket* ws, const network::WebSocket::Data& data) {
    auto* socket = dynamic_cast<LuaWebSocket*>(ws);
    int handler = socket ? ScriptHandlerMgr::getInstance()->getObjectHandler(socket, Kind::WEBSOCKET_MESSAGE) : 0;
    // A handler id of 0 or below means none is registered, so the stack is not looked up at all.
    LuaStack* stack = handler > 0 ? currentStack() : nullptr;
    // Null bytes with a positive length cannot be read, so the frame is dropped; null bytes with
    // length 0 are an empty message and still go through.
    if (!stack || !stack->getLuaState() || (!data.bytes && data.len > 0)) {
        return;
    }
    lua_State* L = stack->getLuaState();
    stack->enter([&] {
        if (data.isBinary) {
            // A binary frame becomes a 1-based Lua array of byte values; bytes 0x01 0xFF give {1,
            // 255}. The unsigned char cast keeps bytes above 127 from turning negative.
            lua_createtable(L, static_cast<int>(data.len), 0);
            for (ssize_t i = 0; i < data.len; ++i) {
                lua_pushinteger(L, static_cast<unsigned char>(data.bytes[i]));
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
        } else {
            // Text goes as a counted string, so zero bytes inside it survive; null bytes only
            // reach here with length 0, and then "" is pushed with length 0.
            lua_pushlstring(L, data.bytes ? data.bytes : "", static_cast<size_t>(data.len));
        }
        return stack->executeFunctionByHandler(handler, 1);
    });
    stack->clean();
}

// Errors reach no script function, because this body is empty.
void LuaWebSocket::onError(network::WebSocket*, const network::WebSocket::ErrorCode&) {}

} // namespace kiln

namespace {

using kiln::LuaWebSocket;
using kiln::bind::BindError;
using Kind = kiln::ScriptHandlerMgr::HandlerType;

// The tolua type name under which every binding in this file pushes, tests and extends sockets.
const char* const kWebSocketType = "cc.WebSocket";

// The collect hook registered with the class. It deletes the socket, whose destructor removes its
// handlers and then closes it.
int tolua_collect_WebSocket(lua_State* L) {
    delete static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// A new socket connecting to `url` with `protocols`; null when out of memory.
LuaWebSocket* connect(const char* url, const std::vector<std::string>* protocols) {
    // nothrow new answers null instead of throwing across the Lua C boundary; the caller passes
    // that null on to pushOwned.
    auto* ws = new (std::nothrow) LuaWebSocket();
    if (ws) {
        // The socket is passed as its own delegate, so its events arrive at onOpen, onMessage and
        // onClose. A null url becomes the empty string.
        ws->init(*ws, url ? url : "", protocols);
    }
    return ws;
}

int lua_create(lua_State* L) {
    // The checks sit in an inner block so that its locals, such as the protocols vector in the
    // sibling constructors, are destroyed before raise is reached.
    BindError err;
    LuaWebSocket* ws = nullptr;
    {
        tolua_Error te{};
        if (!tolua_isusertable(L, 1, kWebSocketType, 0, &te) || !tolua_isstring(L, 2, 0, &te) || !tolua_isnoobj(L, 3, &te)) {
            err.toluaError("#ferror in function 'create'.", te);
        } else {
            ws = connect(tolua_tostring(L, 2, ""), nullptr);
        }
    }
    return err.kind == BindError::None ? kiln::bind::pushOwned(L, ws, kWebSocketType) : kiln::bind::raise(L, err);
}

int lua_createByAProtocol(lua_State* L) {
    BindError err;
    LuaWebSocket* ws = nullptr;
    {
        tolua_Error te{};
        if (!tolua_isusertable(L, 1, kWebSocketType, 0, &te) || !tolua_isstring(L, 2, 0, &te) ||
            !tolua_isstring(L, 3, 0, &te) || !tolua_isnoobj(L, 4, &te)) {
            err.toluaError("#ferror in function 'createByAProtocol'.", te);
        } else {
            // The vector holds only the string at argument 3, so the socket is offered exactly one
            // protocol.
            std::vector<std::string> protocols{tolua_tostring(L, 3, "")};
            ws = connect(tolua_tostring(L, 2, ""), &protocols);
        }
    }
    return err.kind == BindError::None ? kiln::bind::pushOwned(L, ws, kWebSocketType) : kiln::bind::raise(L, err);
}

// The protocol names of argument 3: a legacy array of strings, or (also
// accepted here) a Lua array of strings; nil gives none. Stops at the first
// empty slot.
void protocolsAt(lua_State* L, std::vector<std::string>* protocols) {
    if (lua_istable(L, 3)) {
        // The table is read with raw access from index 1 until the first slot that is not a string
        // or number, so {"a", "b", nil, "c"} gives a and b.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, 3, i);
            // lua_isstring also accepts numbers, which lua_tostring turns into text, so {1} gives
            // the protocol "1".
            const char* name = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
            lua_pop(L, 1);
            if (!name) {
                break;
            }
            protocols->emplace_back(name);
        }
        return;
    }
    // When argument 3 is not a table, it is read as a LegacyArray; a null array gives no
    // protocols.
    auto* array = kiln::bind::objectArgument<kiln::LegacyArray>(L, 3);
    for (ssize_t i = 0; array && i < array->count(); ++i) {
        // Elements are taken in order until the first one that is not a LegacyString.
        auto* text = dynamic_cast<kiln::LegacyString*>(array->getObjectAtIndex(i));
        if (!text) {
            break;
        }
        protocols->push_back(text->getCString());
    }
}

int lua_createByProtocolArray(lua_State* L) {
    BindError err;
    LuaWebSocket* ws = nullptr;
    {
        tolua_Error te{};
        // A plain Lua table passes without a tolua check; anything else at argument 3 must be
        // "CCArray" userdata.
        bool arrayOk = lua_istable(L, 3) || tolua_isusertype(L, 3, "CCArray", 0, &te);
        if (!tolua_isusertable(L, 1, kWebSocketType, 0, &te) || !tolua_isstring(L, 2, 0, &te) || !arrayOk ||
            !tolua_isnoobj(L, 4, &te)) {
            err.toluaError("#ferror in function 'createByProtocolArray'.", te);
        } else {
            std::vector<std::string> protocols;
            protocolsAt(L, &protocols);
            // If reading argument 3 found it gone, no socket is created.
            if (!kiln::bind::goneArgumentNotedHere(L)) {
                ws = connect(tolua_tostring(L, 2, ""), &protocols);
            }
        }
    }
    // goneArgumentNotedHere is asked again because err records nothing for a gone array; without
    // this check a null socket would be pushed instead of an error.
    if (err.kind == BindError::None && !kiln::bind::goneArgumentNotedHere(L)) {
        return kiln::bind::pushOwned(L, ws, kWebSocketType);
    }
    // A gone array of protocols is raised as such.
    return kiln::bind::raise(L, err, "createByProtocolArray");
}

// The socket at position 1, when the type tests of `count` more arguments
// pass; on failure the error is recorded under `literal`.
bool selfAnd(lua_State* L, const char* literal, BindError* err, LuaWebSocket** self,
             bool (*more)(lua_State*, tolua_Error*)) {
    // Callers treat a null self as nothing to do: close, sendString and both handler functions
    // return 0, and getReadyState pushes -1.
    tolua_Error te{};
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &te) || !more(L, &te)) {
        err->toluaError(literal, te);
        return false;
    }
    *self = static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
    return true;
}

int lua_getReadyState(lua_State* L) {
    BindError err;
    LuaWebSocket* self = nullptr;
    if (!selfAnd(L, "#ferror in function 'getReadyState'.", &err, &self,
                 [](lua_State* l, tolua_Error* te) { return tolua_isnoobj(l, 2, te) != 0; })) {
        return kiln::bind::raise(L, err);
    }
    // Pushes the ready state enum as a number.
    lua_pushnumber(L, self ? static_cast<int>(self->getReadyState()) : -1);
    return 1;
}

int lua_close(lua_State* L) {
    BindError err;
    LuaWebSocket* self = nullptr;
    if (!selfAnd(L, "#ferror in function 'close'.", &err, &self,
                 [](lua_State* l, tolua_Error* te) { return tolua_isnoobj(l, 2, te) != 0; })) {
        return kiln::bind::raise(L, err);
    }
    if (self) {
        self->close();
    }
    return 0;
}

int lua_sendString(lua_State* L) {
    BindError err;
    LuaWebSocket* self = nullptr;
    if (!selfAnd(L, "#ferror in function 'sendString'.", &err, &self, [](lua_State* l, tolua_Error* te) {
            return tolua_isstring(l, 2, 0, te) && tolua_isnoobj(l, 3, te);
        })) {
        return kiln::bind::raise(L, err);
    }
    // lua_tolstring gives the full byte length, so "ab\0c" has size 4 while strlen stops at 2, and
    // the string goes through the binary overload.
    size_t size = 0;
    const char* data = lua_isstring(L, 2) ? lua_tolstring(L, 2, &size) : nullptr;
    if (!self || !data) {
        return 0;
    }
    // A string with a zero byte in it can only go as binary.
    if (std::strlen(data) == size) {
        self->send(std::string(data, size));
    } else {
        // The length narrows from size_t to unsigned int for the binary send.
        self->send(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned int>(size));
    }
    return 0;
}

// The message raised when a kind number falls outside the socket kinds.
constexpr const char* kKindOutOfRange = "handler kind out of range";

// The kind 16 + n for the script's number n at `index`; false when that is
// no fixed kind (the sum would leave them, or the int range).
bool socketKind(lua_State* L, int index, Kind* out) {
    // The accepted range runs from WEBSOCKET_OPEN up to, but not including, CUSTOM_FIRST.
    // tolua_tonumber reads a non-number argument as 0.
    return kiln::ScriptHandlerMgr::kindFromScript(tolua_tonumber(L, index, 0), static_cast<int>(Kind::WEBSOCKET_OPEN),
                                                  static_cast<int>(Kind::CUSTOM_FIRST), out);
}

// socket:registerScriptHandler(fn, kind) stores a reference to fn for this socket under the kind.
int lua_registerScriptHandler(lua_State* L) {
    BindError err;
    LuaWebSocket* self = nullptr;
    if (!selfAnd(L, "#ferror in function 'registerScriptHandler'.", &err, &self, [](lua_State* l, tolua_Error* te) {
            return toluafix_isfunction(l, 2, "LUA_FUNCTION", 0, te) && tolua_isnumber(l, 3, 0, te) &&
                   tolua_isnoobj(l, 4, te);
        })) {
        return kiln::bind::raise(L, err);
    }
    if (self) {
        // Checked before the function is referenced: a refused kind leaves no id behind.
        Kind kind{};
        if (!socketKind(L, 3, &kind)) {
            err.argument(3, kKindOutOfRange);
            return kiln::bind::raise(L, err);
        }
        // The reference id is what the callbacks later fetch from ScriptHandlerMgr and pass to
        // executeFunctionByHandler.
        int handler = toluafix_ref_function(L, 2, 0);
        kiln::ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler, kind);
    }
    return 0;
}

int lua_unregisterScriptHandler(lua_State* L) {
    BindError err;
    LuaWebSocket* self = nullptr;
    if (!selfAnd(L, "#ferror in function 'unregisterScriptHandler'.", &err, &self, [](lua_State* l, tolua_Error* te) {
            return tolua_isnumber(l, 2, 0, te) && tolua_isnoobj(l, 3, te);
        })) {
        return kiln::bind::raise(L, err);
    }
    if (self) {
        Kind kind{};
        if (!socketKind(L, 2, &kind)) {
            err.argument(2, kKindOutOfRange);
            return kiln::bind::raise(L, err);
        }
        // Only the kind is needed, because removeObjectHandler drops whatever function this socket
        // holds under it.
        kiln::ScriptHandlerMgr::getInstance()->removeObjectHandler(self, kind);
    }
    return 0;
}

} // namespace

// Declares the class with the collect hook, so sockets that Lua owns are deleted when collected.
// It then puts the three constructors and three instance functions into the class.
int tolua_web_socket_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kWebSocketType);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    tolua_cclass(L, "WebSocket", kWebSocketType, "", tolua_collect_WebSocket);
    tolua_beginmodule(L, "WebSocket");
    tolua_function(L, "create", lua_create);
    tolua_function(L, "createByAProtocol", lua_createByAProtocol);
    tolua_function(L, "createByProtocolArray", lua_createByProtocolArray);
    tolua_function(L, "getReadyState", lua_getReadyState);
    tolua_function(L, "close", lua_close);
    tolua_function(L, "sendString", lua_sendString);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int register_web_socket_manual(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"registerScriptHandler", lua_registerScriptHandler},
        {"unregisterScriptHandler", lua_unregisterScriptHandler},
        {nullptr, nullptr},
    };
    // Adds the two handler functions to the kWebSocketType class made by tolua_web_socket_open.
    kiln::bind::addFunctions(L, kWebSocketType, functions);
    return 1;
}
