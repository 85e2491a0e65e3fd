#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Ref.h"

namespace kiln::network {

class HttpClient;
class HttpResponse;

using SEL_HttpResponse = void (Ref::*)(HttpClient* client, HttpResponse* response);
using ccHttpRequestCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

#define kiln_httpresponse_selector(_SELECTOR) reinterpret_cast<kiln::network::SEL_HttpResponse>(&_SELECTOR)

// One HTTP request: what to send and who hears the answer.
class HttpRequest : public Ref {
public:
    enum class Type { GET, POST, PUT, DELETE, UNKNOWN };

    HttpRequest() = default;
    ~HttpRequest() override;

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    // Copies `length` bytes (the body of POST and PUT).
    void setRequestData(const char* buffer, size_t length);
    const std::vector<char>& getRequestData() const { return _requestData; }
    size_t getRequestDataSize() const { return _requestData.size(); }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    // The target is retained until the request goes.
    void setResponseCallback(Ref* target, SEL_HttpResponse selector);
    Ref* getTarget() const { return _target; }
    SEL_HttpResponse getSelector() const { return _selector; }

    void setResponseCallback(const ccHttpRequestCallback& callback) { _callback = callback; }
    const ccHttpRequestCallback& getCallback() const { return _callback; }

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    // Complete "Name: value" lines, sent in order; a line holding CR or LF
    // makes the request fail unsent.
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

    // Whole-transfer limit in milliseconds; 0 keeps the client's read time-out.
    void setTimeout(unsigned int milliseconds) { _timeoutMs = milliseconds; }
    unsigned int getTimeout() const { return _timeoutMs; }

private:
    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _target = nullptr;
    SEL_HttpResponse _selector = nullptr;
    ccHttpRequestCallback _callback;
    void* _userData = nullptr;
    std::vector<std::string> _headers;
    unsigned int _timeoutMs = 0;
};

} // namespace kiln::network
