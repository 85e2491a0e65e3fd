/*
 * Gives Lua scripts an XMLHttpRequest-like object on top of the engine's HTTP client. open records
 * the URL and method, setRequestHeader collects headers, and send copies both into a
 * network::HttpRequest and hands it to HttpClient with a callback tagged by a generation number.
 * handleResponse drops answers whose generation is stale, or that arrive after abort or once
 * nothing is in flight. Otherwise it parses the response's header lines, stores the status and
 * body, and fires the script function registered for this object. The functions after the class
 * read and write these fields for "cc.XMLHttpRequest", and register_xml_http_request installs
 * them.
 */
#include "scripting/lua-bindings/manual/network/LuaMinXmlHttpRequest.h"

#include <strings.h>

#include <memory>
#include <new>
#include <sstream>

#include "core/Log.h"
#include "core/ScriptEngineManager.h"
#include "network/CurlSupport.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln {

namespace {

// Releases the object that sent a request when that request goes, whether
// or not its response was handled (the engine may end first).
struct SendKeeper {
    // Retains the sender for as long as this keeper lives. The keeper is shared by the response
    // callback, so the object cannot be freed while the callback can still run.
    explicit SendKeeper(Ref* r) : ref(r) { ref->retain(); }
    SendKeeper(const SendKeeper&) = delete;
    SendKeeper& operator=(const SendKeeper&) = delete;
    ~SendKeeper() { ref->release(); }
    Ref* ref;
};

// Strips spaces, tabs, CR and LF from both ends. Text made only of these gives an empty string.
std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Only these four spellings carry a body, so "Post" sends none.
bool sendsBody(const std::string& method) {
    return method == "post" || method == "POST" || method == "put" || method == "PUT";
}

} // namespace

// Makes the header maps ignore letter case, so "Content-Type" and "content-type" are one key.
bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// Creates the request up front so that open can set its type and URL at once.
LuaMinXmlHttpRequest::LuaMinXmlHttpRequest() {
    request();
}

// Clears every script handler kept for this object, then releases the request if one is still
// held.
LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest() {
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
    KILN_SAFE_RELEASE(_httpRequest);
}

// Creates a request on demand. _sendRequest drops the held one after handing it over, so the next
// open or send gets a fresh request.
network::HttpRequest* LuaMinXmlHttpRequest::request() {
    if (!_httpRequest) {
        _httpRequest = new network::HttpRequest();
    }
    return _httpRequest;
}

// Bumping the generation makes handleResponse ignore the answer to the earlier exchange when it
// arrives.
void LuaMinXmlHttpRequest::open(const std::string& method, const std::string& url) {
    if (_inFlight) {
        // A new exchange replaces the one under way, whose answer is dropped.
        ++_generation;
        _inFlight = false;
    }
    _url = url;
    _meth = method;
    _readyState = 1;
    // "data.json" switches the response type to JSON. A URL that is just ".json" (size 5) does
    // not, and any other URL leaves the type as it was.
    if (url.size() > 5 && url.compare(url.size() - 5, 5, ".json") == 0) {
        _responseType = static_cast<int>(ResponseType::JSON);
    }
    using Type = network::HttpRequest::Type;
    // The method must be all lower or all upper case; any other spelling stays UNKNOWN.
    Type type = Type::UNKNOWN;
    if (method == "post" || method == "POST") {
        type = Type::POST;
    } else if (method == "get" || method == "GET") {
        type = Type::GET;
    } else if (method == "put" || method == "PUT") {
        type = Type::PUT;
    } else if (method == "delete" || method == "DELETE") {
        type = Type::DELETE;
    }
    request()->setRequestType(type);
    request()->setUrl(url);
    // Clears the previous status and abort flag so a new exchange starts at ready state 1.
    _status = 0;
    _isAborted = false;
}

// Nothing is sent while an exchange is in flight. Otherwise the body is attached only for POST or
// PUT with a non-empty body, then the headers and timeout are copied into the request before it
// goes out.
bool LuaMinXmlHttpRequest::send(const char* body, size_t size) {
    if (_inFlight) {
        kiln::log("XMLHttpRequest: send while a request is in flight is refused");
        return false;
    }
    _errorFlag = false;
    if (body && size > 0 && sendsBody(_meth)) {
        request()->setRequestData(body, size);
    }
    _setHttpRequestHeader();
    request()->setTimeout(_timeout);
    _sendRequest();
    return true;
}

// Sets ready state 0. If an answer is pending, the bumped generation and the abort flag make
// handleResponse drop it.
void LuaMinXmlHttpRequest::abort() {
    _isAborted = true;
    _readyState = 0;
    if (_inFlight) {
        ++_generation;
        _inFlight = false;
    }
}

// Null field or value counts as empty. A repeated name in any letter case joins the values under
// the first spelling: "Accept: a" then "accept: b" gives "Accept: a,b".
bool LuaMinXmlHttpRequest::setRequestHeader(const char* field, const char* value) {
    std::string name = field ? field : "";
    std::string text = value ? value : "";
    if (network::hasLineBreak(name) || network::hasLineBreak(text)) {
        kiln::log("XMLHttpRequest: a header with a line break is refused");
        return false;
    }
    auto found = _requestHeader.find(name);
    if (found != _requestHeader.end()) {
        found->second += "," + text;
    } else {
        _requestHeader.emplace(name, text);
    }
    return true;
}

// One "name: value\n" line per header, in case-insensitive name order.
std::string LuaMinXmlHttpRequest::getAllResponseHeaders() const {
    std::string all;
    for (const auto& header : _httpHeader) {
        all += header.first + ": " + header.second + "\n";
    }
    return all;
}

// Leaves value untouched and answers false when the header is absent.
bool LuaMinXmlHttpRequest::getResponseHeader(const std::string& name, std::string* value) const {
    auto found = _httpHeader.find(name);
    if (found == _httpHeader.end()) {
        return false;
    }
    *value = found->second;
    return true;
}

// A line with a colon becomes a header, with both sides trimmed, and a later line with the same
// name overwrites the earlier one. A line without a colon is scanned for a word of at least four
// characters containing "HTTP". Lines such as the blank one ending the headers are ignored.
void LuaMinXmlHttpRequest::_gotHeader(std::string header) {
    size_t colon = header.find(':');
    if (colon != std::string::npos) {
        _httpHeader[trimmed(header.substr(0, colon))] = trimmed(header.substr(colon + 1));
        return;
    }
    // A status line: the code and the whole reason phrase.
    std::istringstream words(header);
    std::string word;
    while (words >> word) {
        if (word.size() >= 4 && word.find("HTTP") != std::string::npos) {
            std::string code;
            words >> code;
            std::string reason;
            std::getline(words, reason);
            reason = trimmed(reason);
            // "HTTP/1.1 404 Not Found\r" gives "404 Not Found". A status line with no reason gives
            // just the code.
            _statusText = reason.empty() ? code : code + " " + reason;
            return;
        }
    }
}

// Turns the collected headers into "name: value" lines and hands them to the request only when
// there is at least one.
void LuaMinXmlHttpRequest::_setHttpRequestHeader() {
    std::vector<std::string> lines;
    for (const auto& header : _requestHeader) {
        lines.push_back(header.first + ": " + header.second);
    }
    if (!lines.empty()) {
        request()->setHeaders(lines);
    }
}

// Each send gets a new generation. The callback captures that number and the keeper, so this
// object stays retained until the client lets go of the callback.
void LuaMinXmlHttpRequest::_sendRequest() {
    network::HttpRequest* sending = request();
    unsigned int generation = ++_generation;
    auto keeper = std::make_shared<SendKeeper>(this);
    sending->setResponseCallback([this, generation, keeper](network::HttpClient*, network::HttpResponse* response) {
        handleResponse(response, generation);
    });
    _inFlight = true;
    network::HttpClient::getInstance()->sendImmediate(sending);
    // The client holds the request from now on; a later exchange gets a new one.
    _httpRequest->release();
    _httpRequest = nullptr;
}

void LuaMinXmlHttpRequest::handleResponse(network::HttpResponse* response, unsigned int generation) {
    // Stale answers from a replaced or aborted exchange end here, without touching state or
    // calling the script handler.
    if (generation != _generation || _isAborted || !_inFlight) {
        return;
    }
    _inFlight = false;
    long code = response->getResponseCode();
    if (response->isSucceed()) {
        // The raw header block is split at each '\n' and every piece goes through _gotHeader. A
        // final piece without a newline is still parsed.
        const std::vector<char>& headers = *response->getResponseHeader();
        std::string text(headers.begin(), headers.end());
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            _gotHeader(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        // Only 2xx answers move to ready state 4 and keep the body. Any other code sets status 0
        // and leaves the ready state and the earlier body as they were.
        if (code >= 200 && code <= 299) {
            _readyState = 4;
            _status = static_cast<int>(code);
            const std::vector<char>& body = *response->getResponseData();
            _data.assign(body.begin(), body.end());
        } else {
            _status = 0;
        }
    } else if (code == 0) {
        _errorFlag = true;
        _status = 0;
        _statusText.clear();
    }
    // The handler runs for every answer that got this far, whatever its outcome. The script reads
    // the results from the object's properties, since the event carries an empty string.
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(
        this, ScriptHandlerMgr::HandlerType::XML_HTTP_REQUEST_STATE);
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (handler && engine) {
        CommonScriptData data(handler, "");
        ScriptEvent event(kCommonEvent, &data);
        engine->sendEvent(&event);
    }
}

} // namespace kiln

namespace {

using kiln::LuaMinXmlHttpRequest;
using kiln::bind::BindError;
using kiln::bind::withSelf;

// The Lua type name used to check self in every function here and to register the class.
const char* const kType = "cc.XMLHttpRequest";
// Format for wrong argument counts: function name, count given, count expected.
const char* const kCount = "'%s' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n";

// Garbage-collector hook for the class: deletes the object at argument 1.
int lua_collect_xml_http_request(lua_State* L) {
    delete static_cast<LuaMinXmlHttpRequest*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// Argument 1 is the class table, so argc counts only the real arguments, and any argument at all
// is an error.
int lua_XMLHttpRequest_constructor(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        BindError err;
        err.count("XMLHttpRequest", argc, 0, kiln::bind::kCountInstance);
        return kiln::bind::raise(L, err);
    }
    return kiln::bind::pushNew(L, new (std::nothrow) LuaMinXmlHttpRequest(), kType);
}

// --- properties ---

int lua_get_XMLHttpRequest_responseType(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_get_XMLHttpRequest_responseType",
                                          [L](LuaMinXmlHttpRequest* self, int, BindError&) {
                                              lua_pushnumber(L, self->getResponseType());
                                              return 1;
                                          });
}

int lua_set_XMLHttpRequest_responseType(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_set_XMLHttpRequest_responseType",
                                          [L](LuaMinXmlHttpRequest* self, int argc, BindError& err) {
                                              if (argc != 1) {
                                                  return err.count("setResponseType", argc, 1, kCount);
                                              }
                                              // A Lua number is cut to an int. The value should be
                                              // one of ResponseType's numbers, 0 for STRING
                                              // through 4 for JSON.
                                              self->setResponseType(static_cast<int>(lua_tonumber(L, 2)));
                                              return 0;
                                          });
}

int lua_get_XMLHttpRequest_withCredentials(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_get_XMLHttpRequest_withCredentials",
                                          [L](LuaMinXmlHttpRequest* self, int, BindError&) {
                                              lua_pushboolean(L, self->getWithCredentials());
                                              return 1;
                                          });
}

int lua_set_XMLHttpRequest_withCredentials(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_set_XMLHttpRequest_withCredentials",
                                          [L](LuaMinXmlHttpRequest* self, int argc, BindError& err) {
                                              if (argc != 1) {
                                                  return err.count("setWithCredentials", argc, 1, kCount);
                                              }
                                              // Lua truthiness: anything but nil and false turns
                                              // credentials on.
                                              self->setWithCredentials(lua_toboolean(L, 2) != 0);
                                              return 0;
                                          });
}

int lua_get_XMLHttpRequest_timeout(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_get_XMLHttpRequest_timeout",
                                          [L](LuaMinXmlHttpRequest* self, int, BindError&) {
                                              lua_pushnumber(L, self->getTimeout());
                                              return 1;
                                          });
}

int lua_set_XMLHttpRequest_timeout(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_set_XMLHttpRequest_timeout",
                                          [L](LuaMinXmlHttpRequest* self, int argc, BindError& err) {
                                              if (argc != 1) {
                                                  return err.count("setTimeout", argc, 1, kCount);
                                              }
                                              unsigned int timeout = 0;
                                              // Read as an unsigned count of milliseconds. 0 keeps
                                              // the client's own limits.
                                              kiln::bind::arg(L, 2, &timeout);
                                              self->setTimeout(timeout);
                                              return 0;
                                          });
}

int lua_get_XMLHttpRequest_readyState(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_get_XMLHttpRequest_readyState",
                                          [L](LuaMinXmlHttpRequest* self, int, BindError&) {
                                              lua_pushinteger(L, self->getReadyState());
                                              return 1;
                                          });
}

int lua_get_XMLHttpRequest_status(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_get_XMLHttpRequest_status",
                                          [L](LuaMinXmlHttpRequest* self, int, BindError&) {
                                              lua_pushinteger(L, self->getStatus());
                                              return 1;
                                          });
}

int lua_get_XMLHttpRequest_statusText(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_get_XMLHttpRequest_statusText",
                                          [L](LuaMinXmlHttpRequest* self, int, BindError&) {
                                              const std::string& text = self->getStatusText();
                                              lua_pushlstring(L, text.data(), text.size());
                                              return 1;
                                          });
}

int lua_get_XMLHttpRequest_responseText(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_get_XMLHttpRequest_responseText",
                                          [L](LuaMinXmlHttpRequest* self, int, BindError&) {
                                              const std::string& data = self->getResponseData();
                                              lua_pushlstring(L, data.data(), data.size());
                                              return 1;
                                          });
}

// The response's shape follows responseType. ARRAY_BUFFER gives a 1-based table of byte values, so
// a body 0x41 0x42 gives {65, 66}. JSON gives the raw text. Both give nil until ready state is 4
// without an error. Every other type gives the raw body text at any time.
int lua_get_XMLHttpRequest_response(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_get_XMLHttpRequest_response",
                                          [L](LuaMinXmlHttpRequest* self, int, BindError&) {
        const std::string& data = self->getResponseData();
        int type = self->getResponseType();
        bool done = self->getReadyState() == 4 && !self->isErrorFlag();
        if (type == static_cast<int>(LuaMinXmlHttpRequest::ResponseType::ARRAY_BUFFER)) {
            if (!done) {
                lua_pushnil(L);
                return 1;
            }
            lua_createtable(L, static_cast<int>(data.size()), 0);
            for (size_t i = 0; i < data.size(); ++i) {
                lua_pushinteger(L, static_cast<unsigned char>(data[i]));
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            return 1;
        }
        if (type == static_cast<int>(LuaMinXmlHttpRequest::ResponseType::JSON) && !done) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushlstring(L, data.data(), data.size());
        return 1;
    });
}

// --- functions ---

int lua_XMLHttpRequest_open(lua_State* L) {
    // Argument 2 is the method and argument 3 the URL.
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_XMLHttpRequest_open",
                                          [L](LuaMinXmlHttpRequest* self, int argc, BindError& err) {
                                              if (argc < 2) {
                                                  return err.count("open", argc, 2, kCount);
                                              }
                                              // Every exchange is asynchronous: argument 4 is accepted and ignored.
                                              self->open(kiln::bind::textOrEmpty(L, 2), kiln::bind::textOrEmpty(L, 3));
                                              return 0;
                                          });
}

// A body is taken only when exactly one argument is given and Lua sees it as a string, which
// includes numbers. A refused send returns nothing different to Lua.
int lua_XMLHttpRequest_send(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_XMLHttpRequest_send",
                                          [L](LuaMinXmlHttpRequest* self, int argc, BindError&) {
                                              size_t size = 0;
                                              const char* body = nullptr;
                                              if (argc == 1 && lua_isstring(L, 2)) {
                                                  body = lua_tolstring(L, 2, &size);
                                              }
                                              self->send(body, size);
                                              return 0;
                                          });
}

// Called with arguments it does nothing and raises no error.
int lua_XMLHttpRequest_abort(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_XMLHttpRequest_abort",
                                          [](LuaMinXmlHttpRequest* self, int argc, BindError&) {
                                              if (argc == 0) {
                                                  self->abort();
                                              }
                                              return 0;
                                          });
}

// A header refused for a line break only logs. Lua gets no result either way.
int lua_XMLHttpRequest_setRequestHeader(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_XMLHttpRequest_setRequestHeader",
                                          [L](LuaMinXmlHttpRequest* self, int argc, BindError& err) {
                                              if (argc != 2) {
                                                  return err.count("setRequestHeader", argc, 2, kCount);
                                              }
                                              self->setRequestHeader(kiln::bind::textOrEmpty(L, 2),
                                                                     kiln::bind::textOrEmpty(L, 3));
                                              return 0;
                                          });
}

int lua_XMLHttpRequest_getAllResponseHeaders(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_XMLHttpRequest_getAllResponseHeaders",
                                          [L](LuaMinXmlHttpRequest* self, int argc, BindError& err) {
                                              if (argc != 0) {
                                                  return err.count("getAllResponseHeaders", argc, 0, kCount);
                                              }
                                              kiln::bind::push(L, self->getAllResponseHeaders());
                                              return 1;
                                          });
}

// nil when the response has no header of that name in any letter case.
int lua_XMLHttpRequest_getResponseHeader(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_XMLHttpRequest_getResponseHeader",
                                          [L](LuaMinXmlHttpRequest* self, int argc, BindError& err) {
                                              if (argc != 1) {
                                                  return err.count("getResponseHeader", argc, 1, kCount);
                                              }
                                              std::string value;
                                              if (self->getResponseHeader(kiln::bind::textOrEmpty(L, 2), &value)) {
                                                  lua_pushlstring(L, value.data(), value.size());
                                              } else {
                                                  lua_pushnil(L);
                                              }
                                              return 1;
                                          });
}

// Stores a reference to the Lua function under the handler kind that handleResponse looks up, so
// it runs after each answer that is not dropped.
int lua_XMLHttpRequest_registerScriptHandler(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_XMLHttpRequest_registerScriptHandler",
                                          [L](LuaMinXmlHttpRequest* self, int argc, BindError& err) {
                                              if (argc != 1) {
                                                  return err.count("registerScriptHandler", argc, 1, kCount);
                                              }
                                              int handler = toluafix_ref_function(L, 2, 0);
                                              kiln::ScriptHandlerMgr::getInstance()->addObjectHandler(
                                                  self, handler,
                                                  kiln::ScriptHandlerMgr::HandlerType::XML_HTTP_REQUEST_STATE);
                                              return 0;
                                          });
}

// Removes only this object's state handler. The destructor clears all of them anyway.
int lua_XMLHttpRequest_unregisterScriptHandler(lua_State* L) {
    return withSelf<LuaMinXmlHttpRequest>(L, kType, "lua_XMLHttpRequest_unregisterScriptHandler",
                                          [](LuaMinXmlHttpRequest* self, int argc, BindError& err) {
                                              if (argc != 0) {
                                                  return err.count("unregisterScriptHandler", argc, 0, kCount);
                                              }
                                              kiln::ScriptHandlerMgr::getInstance()->removeObjectHandler(
                                                  self, kiln::ScriptHandlerMgr::HandlerType::XML_HTTP_REQUEST_STATE);
                                              return 0;
                                          });
}

} // namespace

// Declares the user type, then the class inside "cc" with "cc.Ref" as base and the collector hook,
// then its members. Properties given a null setter are read-only from Lua. The two endmodule calls
// close "XMLHttpRequest" and "cc" in that order.
int register_xml_http_request(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kType);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    tolua_cclass(L, "XMLHttpRequest", kType, "cc.Ref", lua_collect_xml_http_request);
    tolua_beginmodule(L, "XMLHttpRequest");
    tolua_variable(L, "responseType", lua_get_XMLHttpRequest_responseType, lua_set_XMLHttpRequest_responseType);
    tolua_variable(L, "withCredentials", lua_get_XMLHttpRequest_withCredentials,
                   lua_set_XMLHttpRequest_withCredentials);
    tolua_variable(L, "timeout", lua_get_XMLHttpRequest_timeout, lua_set_XMLHttpRequest_timeout);
    tolua_variable(L, "readyState", lua_get_XMLHttpRequest_readyState, nullptr);
    tolua_variable(L, "status", lua_get_XMLHttpRequest_status, nullptr);
    tolua_variable(L, "statusText", lua_get_XMLHttpRequest_statusText, nullptr);
    tolua_variable(L, "responseText", lua_get_XMLHttpRequest_responseText, nullptr);
    tolua_variable(L, "response", lua_get_XMLHttpRequest_response, nullptr);
    tolua_function(L, "new", lua_XMLHttpRequest_constructor);
    tolua_function(L, "open", lua_XMLHttpRequest_open);
    tolua_function(L, "send", lua_XMLHttpRequest_send);
    tolua_function(L, "abort", lua_XMLHttpRequest_abort);
    tolua_function(L, "setRequestHeader", lua_XMLHttpRequest_setRequestHeader);
    tolua_function(L, "getAllResponseHeaders", lua_XMLHttpRequest_getAllResponseHeaders);
    tolua_function(L, "getResponseHeader", lua_XMLHttpRequest_getResponseHeader);
    tolua_function(L, "registerScriptHandler", lua_XMLHttpRequest_registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", lua_XMLHttpRequest_unregisterScriptHandler);
    tolua_endmodule(L);
    tolua_endmodule(L);
    kiln::registerLuaType<LuaMinXmlHttpRequest>("XMLHttpRequest", kType);
    return 1;
}
