// cc.HTTPRequest, cc.Network and the request and network-status constants.
// Nothing raises: a call on something that is not a live request does
// nothing (with a log line) and returns no value.
#include <string>
#include <typeinfo>

#include <tolua++.h>

#include "core/Log.h"
#include "extra/luabinding/LuaExtraArgs.h"
#include "extra/luabinding/LuaExtraBindings.h"
#include "extra/network/HTTPRequest.h"
#include "extra/network/Network.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln::extra {
namespace {

namespace args = luaargs;

// Resolves argument 1, the value the method was called on, through bind::self with the
// "HTTPRequest" type name. A null result is logged with the Lua method name, so a script's log
// shows which call did nothing.
HTTPRequest* requestSelf(lua_State* L, const char* function) {
    HTTPRequest* request = bind::self<HTTPRequest>(L, "HTTPRequest");
    if (!request) {
        log("cc.HTTPRequest:%s: not a live request; nothing done", function);
    }
    return request;
}

// Pushes the pointer as userdata of type "HTTPRequest", which is how scripts reach the methods in
// kRequestFunctions.
void pushRequest(lua_State* L, HTTPRequest* request) {
    object_to_luaval<HTTPRequest>(L, "HTTPRequest", request);
}

// Called on the class table, so argument 1 is that table: argument 2 is the listener function,
// turned into a reference before the request is made, argument 3 is the URL text and argument 4 an
// integer. One value, the new request, is always returned.
int createWithUrl(lua_State* L) {
    int listener = toluafix_ref_function(L, 2, 0);
    pushRequest(L, HTTPRequest::createWithUrlLua(listener, args::text(L, 3), args::integer(L, 4)));
    return 1;
}

// The guard every method below goes through. The body runs only on a live request, and its return
// value, the number of values it pushed, becomes the Lua result count. Otherwise 0 values come
// back, so a script reading a result gets nil.
template <class F>
int withRequest(lua_State* L, const char* function, F body) {
    HTTPRequest* request = requestSelf(L, function);
    return request ? body(request) : 0;
}

int setRequestUrl(lua_State* L) {
    return withRequest(L, "setRequestUrl", [&](HTTPRequest* r) {
        r->setRequestUrl(args::text(L, 2));
        return 0;
    });
}

int getRequestUrl(lua_State* L) {
    return withRequest(L, "getRequestUrl", [&](HTTPRequest* r) {
        bind::push(L, r->getRequestUrl());
        return 1;
    });
}

int addRequestHeader(lua_State* L) {
    return withRequest(L, "addRequestHeader", [&](HTTPRequest* r) {
        r->addRequestHeader(args::text(L, 2));
        return 0;
    });
}

int addPOSTValue(lua_State* L) {
    return withRequest(L, "addPOSTValue", [&](HTTPRequest* r) {
        r->addPOSTValue(args::text(L, 2), args::text(L, 3));
        return 0;
    });
}

int setPOSTData(lua_State* L) {
    return withRequest(L, "setPOSTData", [&](HTTPRequest* r) {
        size_t length = 0;
        const char* data = args::text(L, 2, &length);
        // The string's whole length, zero bytes included.
        if (data && length > 0) {
            // Only a non-empty string replaces the POST data; no text or an empty string leaves
            // whatever was set before.
            r->setPOSTData(data, length);
        }
        return 0;
    });
}

int addFormFile(lua_State* L) {
    return withRequest(L, "addFormFile", [&](HTTPRequest* r) {
        const char* type = args::text(L, 4);
        // When argument 4 gives no text, the type falls back to "application/octet-stream";
        // arguments 2 and 3 are passed on as they are.
        r->addFormFile(args::text(L, 2), args::text(L, 3), type ? type : "application/octet-stream");
        return 0;
    });
}

int addFormContents(lua_State* L) {
    return withRequest(L, "addFormContents", [&](HTTPRequest* r) {
        r->addFormContents(args::text(L, 2), args::text(L, 3));
        return 0;
    });
}

int setCookieString(lua_State* L) {
    return withRequest(L, "setCookieString", [&](HTTPRequest* r) {
        r->setCookieString(args::text(L, 2));
        return 0;
    });
}

int getCookieString(lua_State* L) {
    return withRequest(L, "getCookieString", [&](HTTPRequest* r) {
        bind::push(L, r->getCookieString());
        return 1;
    });
}

int setAcceptEncoding(lua_State* L) {
    return withRequest(L, "setAcceptEncoding", [&](HTTPRequest* r) {
        // Argument 2 is a plain integer, meant to be one of the kCCHTTPRequestAcceptEncoding
        // values registered below.
        r->setAcceptEncoding(args::integer(L, 2));
        return 0;
    });
}

int setTimeout(lua_State* L) {
    return withRequest(L, "setTimeout", [&](HTTPRequest* r) {
        r->setTimeout(args::integer(L, 2));
        return 0;
    });
}

int start(lua_State* L) {
    return withRequest(L, "start", [&](HTTPRequest* r) {
        bind::push(L, r->start());
        return 1;
    });
}

int cancel(lua_State* L) {
    return withRequest(L, "cancel", [&](HTTPRequest* r) {
        r->cancel();
        return 0;
    });
}

int getState(lua_State* L) {
    return withRequest(L, "getState", [&](HTTPRequest* r) {
        // The state comes back as an integer, to be compared with the kCCHTTPRequestState
        // constants registered below.
        bind::push(L, r->getState());
        return 1;
    });
}

int getResponseStatusCode(lua_State* L) {
    return withRequest(L, "getResponseStatusCode", [&](HTTPRequest* r) {
        bind::push(L, r->getResponseStatusCode());
        return 1;
    });
}

int getResponseHeadersString(lua_State* L) {
    return withRequest(L, "getResponseHeadersString", [&](HTTPRequest* r) {
        bind::push(L, r->getResponseHeadersString());
        return 1;
    });
}

int getResponseString(lua_State* L) {
    return withRequest(L, "getResponseString", [&](HTTPRequest* r) {
        bind::push(L, r->getResponseString());
        return 1;
    });
}

int getResponseData(lua_State* L) {
    // getResponseDataLua gets the Lua state and pushes its own results; its return value is passed
    // straight through as the result count.
    return withRequest(L, "getResponseData", [&](HTTPRequest* r) { return r->getResponseDataLua(L); });
}

int getResponseDataLength(lua_State* L) {
    return withRequest(L, "getResponseDataLength", [&](HTTPRequest* r) {
        bind::push(L, r->getResponseDataLength());
        return 1;
    });
}

int saveResponseData(lua_State* L) {
    return withRequest(L, "saveResponseData", [&](HTTPRequest* r) {
        // Argument 2 is passed as text, and whatever saveResponseData returns is the single
        // result.
        bind::push(L, r->saveResponseData(args::text(L, 2)));
        return 1;
    });
}

int getErrorCode(lua_State* L) {
    return withRequest(L, "getErrorCode", [&](HTTPRequest* r) {
        bind::push(L, r->getErrorCode());
        return 1;
    });
}

int getErrorMessage(lua_State* L) {
    return withRequest(L, "getErrorMessage", [&](HTTPRequest* r) {
        bind::push(L, r->getErrorMessage());
        return 1;
    });
}

// Method table for cc.HTTPRequest. The final null pair ends the list, as luaL_Reg arrays require.
// createWithUrl is listed with the methods but reads its arguments from index 2, like the other
// class-level calls.
const luaL_Reg kRequestFunctions[] = {
    {"createWithUrl", createWithUrl},
    {"setRequestUrl", setRequestUrl},
    {"getRequestUrl", getRequestUrl},
    {"addRequestHeader", addRequestHeader},
    {"addPOSTValue", addPOSTValue},
    {"setPOSTData", setPOSTData},
    {"addFormFile", addFormFile},
    {"addFormContents", addFormContents},
    {"setCookieString", setCookieString},
    {"getCookieString", getCookieString},
    {"setAcceptEncoding", setAcceptEncoding},
    {"setTimeout", setTimeout},
    {"start", start},
    {"cancel", cancel},
    {"getState", getState},
    {"getResponseStatusCode", getResponseStatusCode},
    {"getResponseHeadersString", getResponseHeadersString},
    {"getResponseString", getResponseString},
    {"getResponseData", getResponseData},
    {"getResponseDataLength", getResponseDataLength},
    {"saveResponseData", saveResponseData},
    {"getErrorCode", getErrorCode},
    {"getErrorMessage", getErrorMessage},
    {nullptr, nullptr},
};

// The status queries ignore their arguments and push one value each.
int isLocalWiFiAvailable(lua_State* L) {
    bind::push(L, Network::isLocalWiFiAvailable());
    return 1;
}

int isInternetConnectionAvailable(lua_State* L) {
    bind::push(L, Network::isInternetConnectionAvailable());
    return 1;
}

int isHostNameReachable(lua_State* L) {
    // The host name is argument 2 because the call is made with a colon on cc.Network, which puts
    // the class table at 1.
    bind::push(L, Network::isHostNameReachable(args::text(L, 2)));
    return 1;
}

int getInternetConnectionStatus(lua_State* L) {
    bind::push(L, Network::getInternetConnectionStatus());
    return 1;
}

int createHTTPRequest(lua_State* L) {
    // Same argument layout as createWithUrl (listener at 2, text at 3, integer at 4), but the
    // request comes from Network.
    int listener = toluafix_ref_function(L, 2, 0);
    pushRequest(L, Network::createHTTPRequestLua(listener, args::text(L, 3), args::integer(L, 4)));
    return 1;
}

const luaL_Reg kNetworkFunctions[] = {
    {"isLocalWiFiAvailable", isLocalWiFiAvailable},
    {"isInternetConnectionAvailable", isInternetConnectionAvailable},
    {"isHostNameReachable", isHostNameReachable},
    {"getInternetConnectionStatus", getInternetConnectionStatus},
    {"createHTTPRequest", createHTTPRequest},
    {nullptr, nullptr},
};

// A name and integer value pair, so the constant list can be walked in one loop.
struct NetworkConstant {
    const char* name;
    int value;
};

// Request method, accept encoding, request state and network status values, exported under their
// C++ names.
const NetworkConstant kConstants[] = {
    {"kCCHTTPRequestMethodGET", kCCHTTPRequestMethodGET},
    {"kCCHTTPRequestMethodPOST", kCCHTTPRequestMethodPOST},
    {"kCCHTTPRequestAcceptEncodingIdentity", kCCHTTPRequestAcceptEncodingIdentity},
    {"kCCHTTPRequestAcceptEncodingGzip", kCCHTTPRequestAcceptEncodingGzip},
    {"kCCHTTPRequestAcceptEncodingDeflate", kCCHTTPRequestAcceptEncodingDeflate},
    {"kCCHTTPRequestStateIdle", kCCHTTPRequestStateIdle},
    {"kCCHTTPRequestStateCleared", kCCHTTPRequestStateCleared},
    {"kCCHTTPRequestStateInProgress", kCCHTTPRequestStateInProgress},
    {"kCCHTTPRequestStateCompleted", kCCHTTPRequestStateCompleted},
    {"kCCHTTPRequestStateCancelled", kCCHTTPRequestStateCancelled},
    {"kCCHTTPRequestStateFailed", kCCHTTPRequestStateFailed},
    {"kCCNetworkStatusNotReachable", kCCNetworkStatusNotReachable},
    {"kCCNetworkStatusReachableViaWiFi", kCCNetworkStatusReachableViaWiFi},
    {"kCCNetworkStatusReachableViaWWAN", kCCNetworkStatusReachableViaWWAN},
};

} // namespace

// tolua_constant stores each pair in the table on top of the Lua stack, so the caller must have
// the target module open first; the order of the list does not matter.
void registerNetworkConstants(lua_State* L) {
    for (const NetworkConstant& c : kConstants) {
        tolua_constant(L, c.name, c.value);
    }
}

// Registers cc.HTTPRequest with cc.Ref named as its base type, passing the typeid name of the C++
// class along with the method table.
void registerHTTPRequestClass(lua_State* L) {
    bind::registerClass(L, "HTTPRequest", "HTTPRequest", "cc.Ref", kRequestFunctions, typeid(HTTPRequest).name());
}

// Network is registered with an empty base name; all its functions are called on the class table,
// never on an instance.
void registerNetworkClass(lua_State* L) {
    bind::registerClass(L, "Network", "Network", "", kNetworkFunctions, typeid(Network).name());
}

} // namespace kiln::extra
