#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/Ref.h"

struct lua_State;

namespace kiln {

namespace network {
class HttpRequest;
class HttpResponse;
}

// Header names compare without regard to letter case.
struct HeaderNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using HttpHeaderMap = std::map<std::string, std::string, HeaderNameLess>;

// The object behind "cc.XMLHttpRequest": one HTTP exchange at a time through
// the engine's HTTP client, with the browser object's properties. The
// response reaches the script function stored under handler kind 30.
class LuaMinXmlHttpRequest : public Ref {
public:
    enum class ResponseType { STRING = 0, ARRAY_BUFFER = 1, BLOB = 2, DOCUMENT = 3, JSON = 4 };

    LuaMinXmlHttpRequest();
    ~LuaMinXmlHttpRequest() override;

    void open(const std::string& method, const std::string& url);
    // Hands the request to the client; false (nothing sent) while one is in flight.
    bool send(const char* body, size_t size);
    void abort();

    // Adds a request header (a repeated name joins the values with ","); a
    // name or value holding CR or LF is refused.
    bool setRequestHeader(const char* field, const char* value);
    std::string getAllResponseHeaders() const;
    // The value of the response header `name` (any letter case).
    bool getResponseHeader(const std::string& name, std::string* value) const;
    HttpHeaderMap getHttpHeader() const { return _httpHeader; }

    int getResponseType() const { return _responseType; }
    void setResponseType(int type) { _responseType = type; }
    bool getWithCredentials() const { return _withCredentials; }
    void setWithCredentials(bool value) { _withCredentials = value; }
    // Milliseconds the whole exchange may take; 0 for the client's limits.
    unsigned int getTimeout() const { return _timeout; }
    void setTimeout(unsigned int timeout) { _timeout = timeout; }
    int getReadyState() const { return _readyState; }
    int getStatus() const { return _status; }
    const std::string& getStatusText() const { return _statusText; }
    const std::string& getResponseData() const { return _data; }
    bool isErrorFlag() const { return _errorFlag; }
    bool isInFlight() const { return _inFlight; }
    const std::string& getUrl() const { return _url; }
    const std::string& getMethod() const { return _meth; }

    void _gotHeader(std::string header);
    void _setHttpRequestHeader();
    void _sendRequest();

private:
    network::HttpRequest* request();
    void handleResponse(network::HttpResponse* response, unsigned int generation);

    std::string _url;
    std::string _meth;
    std::string _data;
    int _readyState = 0;
    int _status = 0;
    std::string _statusText;
    int _responseType = 0;
    unsigned int _timeout = 0;
    network::HttpRequest* _httpRequest = nullptr;
    bool _withCredentials = true;
    HttpHeaderMap _httpHeader;
    HttpHeaderMap _requestHeader;
    bool _errorFlag = false;
    bool _isAborted = false;
    bool _inFlight = false;
    // Responses of an exchange that was aborted or replaced are dropped.
    unsigned int _generation = 0;
};

} // namespace kiln

int register_xml_http_request(lua_State* L);
