#pragma once

#include <string>

namespace kiln::network {

class HttpRequest;
class HttpResponse;

// Sends each request on a worker thread of its own and hands the response to
// the request's handler on the main thread, in the order the transfers end.
class HttpClient {
public:
    static HttpClient* getInstance();
    static void destroyInstance();

    // The CA bundle that verifies TLS peers (empty: the system's trust
    // store) and the cookie file (empty: no cookies kept). Main thread.
    static void setSslCaFilename(const std::string& path);
    static const std::string& getSslCaFilename();
    static void setCookieFilename(const std::string& path);
    static const std::string& getCookieFilename();

    // Retains the request and starts its transfer; null does nothing.
    void sendImmediate(HttpRequest* request);

    int getTimeoutForConnect() const { return _timeoutForConnect; }
    int getTimeoutForRead() const { return _timeoutForRead; }

    virtual ~HttpClient();

private:
    HttpClient();
    // Worker thread: fills the response. Static: the client may go while
    // transfers run.
    static void perform(HttpResponse* response, const std::string& cookieFile, int connectTimeout,
                        int readTimeout);

    int _timeoutForConnect = 30;
    int _timeoutForRead = 60;
};

} // namespace kiln::network
