#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace kiln::test {

struct HttpRequestRecord {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The first header of that name (case-insensitive); empty when absent.
    std::string header(const std::string& name) const;
};

struct HttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Send the body in pieces of `dripBytes`, `dripMs` apart (0: at once).
    size_t dripBytes = 0;
    int dripMs = 0;
    // Answer nothing until the client goes away or the server stops.
    bool hang = false;
};

// An HTTP/1.1 server on 127.0.0.1 (any free port), plain or TLS, answering
// each request through the handler. One thread per connection; every thread
// is joined when the server stops.
class ExtrasHttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequestRecord&)>;

    // tls: a server context (ExtrasCertificateAuthority) or null for plain HTTP.
    ExtrasHttpServer(Handler handler, SSL_CTX* tls = nullptr);
    ~ExtrasHttpServer();
    ExtrasHttpServer(const ExtrasHttpServer&) = delete;
    ExtrasHttpServer& operator=(const ExtrasHttpServer&) = delete;

    bool ok() const { return _port != 0; }
    int port() const { return _port; }
    // "http://127.0.0.1:PORT" or "https://..." followed by `path`.
    std::string url(const std::string& path) const;
    std::vector<HttpRequestRecord> requests() const;
    void stop();

private:
    void acceptLoop();
    void serve(int fd);

    Handler _handler;
    SSL_CTX* _tls;
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::thread _acceptThread;
    mutable std::mutex _mutex;
    std::vector<std::thread> _connections;
    std::vector<HttpRequestRecord> _requests;
};

} // namespace kiln::test
