#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace kiln::test {

class TestCertificateAuthority;

// One accepted connection of a test server, plain or TLS.
class TestConnection {
public:
    TestConnection(int fd, SSL* ssl) : _fd(fd), _ssl(ssl) {}
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;

    // Up to `size` bytes (first those read past the head); 0 at the end or on error.
    long read(void* buffer, size_t size);
    bool readExact(void* buffer, size_t size);
    bool write(const void* data, size_t size);
    bool write(const std::string& data) { return write(data.data(), data.size()); }
    // Reads up to the blank line that ends a request head; the head without it.
    bool readHead(std::string* head);

private:
    int _fd;
    SSL* _ssl;
    std::string _pending;
};

// A server on 127.0.0.1 and a free port, serving each connection on a thread
// of its own; stop() (or destruction) ends every connection and joins every
// thread.
class TestSocketServer {
public:
    TestSocketServer() = default;
    TestSocketServer(const TestSocketServer&) = delete;
    TestSocketServer& operator=(const TestSocketServer&) = delete;
    virtual ~TestSocketServer();

    // With a certificate authority the server speaks TLS with its server certificate.
    bool start(const TestCertificateAuthority* tls = nullptr);
    void stop();

    int port() const { return _port; }
    bool isTls() const { return _ctx != nullptr; }
    // Connections accepted so far.
    int acceptedCount() const { return _accepted.load(); }

    // Waits up to `milliseconds`; false when the server stopped meanwhile.
    bool pause(int milliseconds);
    bool stopping() const { return _stopping.load(); }

protected:
    // Subclasses must call stop() in their destructor: serving threads use them.
    virtual void serve(TestConnection& connection) = 0;

private:
    struct Open {
        std::thread thread;
        int fd;
        bool done;
    };
    void acceptLoop();
    void handle(int fd, size_t slot);

    int _listenFd = -1;
    int _wakePipe[2] = {-1, -1};
    int _port = 0;
    SSL_CTX* _ctx = nullptr;
    std::thread _acceptThread;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<Open> _open;
    std::atomic<bool> _stopping{false};
    std::atomic<int> _accepted{0};
};

} // namespace kiln::test
