#pragma once

#include <string>
#include <vector>

#include "core/Ref.h"

namespace kiln::network {

class HttpRequest;

// The answer to one HttpRequest, filled by the client's worker and read on
// the main thread.
class HttpResponse : public Ref {
public:
    // Retains the request for the response's lifetime.
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _request; }
    // The transfer completed with a status from 200 to 299.
    bool isSucceed() const { return _succeed; }
    std::vector<char>* getResponseData() { return &_responseData; }
    // Every header line received (status lines and redirect hops included),
    // each with its line ending.
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    // The HTTP status; -1 when none was obtained.
    long getResponseCode() const { return _responseCode; }
    const char* getErrorBuffer() const { return _errorBuffer.c_str(); }

    void setSucceed(bool value) { _succeed = value; }
    void setResponseCode(long value) { _responseCode = value; }
    void setErrorBuffer(const std::string& value) { _errorBuffer = value; }

private:
    HttpRequest* _request;
    bool _succeed = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    long _responseCode = -1;
    std::string _errorBuffer;
};

} // namespace kiln::network
