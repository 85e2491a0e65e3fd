#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/TestSocketServer.h"

namespace kiln::test {

// A request as the test server read it.
struct TestHttpRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;    // without the query
    std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
    std::string body;

    // The value of the first header of that name (any letter case); empty when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// What the server answers. The defaults give a 200 with a Content-Length.
struct TestHttpReply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Declared: Content-Length; None: the body ends when the connection
    // closes; Chunked: chunked transfer coding.
    enum class Length { Declared, None, Chunked } length = Length::Declared;
    int delayMs = 0;              // before anything is sent
    size_t trickleBytes = 0;      // body sent in pieces of this size...
    int trickleDelayMs = 0;       // ...with this pause before each piece
    size_t cutAfter = std::string::npos;  // close after this many body bytes
    bool noResponse = false;      // close without answering
    int holdMs = 0;               // then keep the connection open, silent, this long
    size_t repeat = 1;            // the body sent this many times over: a long body in little memory

    static TestHttpReply text(int status, const std::string& reason, const std::string& body);
    static TestHttpReply redirect(int status, const std::string& location);
    // `content` as a file: honours "Range: bytes=N-" and "bytes=N-M" with a 206.
    static TestHttpReply file(const TestHttpRequest& request, const std::string& content);
};

// An HTTP/1.1 server for tests (plain, or TLS with the test authority's
// certificate). One request per connection; every request is recorded.
class TestHttpServer : public TestSocketServer {
public:
    using Handler = std::function<TestHttpReply(const TestHttpRequest&)>;

    TestHttpServer();
    ~TestHttpServer() override;

    // Answers requests whose path is `path` (query ignored); others get 404.
    void route(const std::string& path, Handler handler);
    // Answers with `content` as a file, ranges honoured.
    void file(const std::string& path, const std::string& content);

    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT", plus `path`.
    std::string url(const std::string& path = "") const;

    std::vector<TestHttpRequest> requests() const;
    std::vector<TestHttpRequest> requestsFor(const std::string& path) const;
    void clearRequests();

protected:
    void serve(TestConnection& connection) override;

private:
    void send(TestConnection& connection, const TestHttpRequest& request, const TestHttpReply& reply);

    mutable std::mutex _routesMutex;
    std::map<std::string, Handler> _routes;
    std::vector<TestHttpRequest> _requests;
};

} // namespace kiln::test
