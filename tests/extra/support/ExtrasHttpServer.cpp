#include "extra/support/ExtrasHttpServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

namespace kiln::test {
namespace {

// Lower-cases byte by byte through unsigned char, because std::tolower on a negative char is
// undefined; used for case-insensitive header names and the Expect value.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Any status not listed still gets the word "Status", so the status line always has three parts.
const char* reasonFor(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// One connection's bytes, plain or through TLS.
class Link {
public:
    // With a context, the TLS handshake runs at once on the accepted socket; a failed handshake
    // frees the session and marks the link broken, so serve returns and the destructor only closes
    // the socket.
    Link(int fd, SSL_CTX* tls) : _fd(fd) {
        if (tls) {
            _ssl = SSL_new(tls);
            SSL_set_fd(_ssl, fd);
            if (SSL_accept(_ssl) != 1) {
                SSL_free(_ssl);
                _ssl = nullptr;
                _broken = true;
            }
        }
    }
    // The socket is closed in every case; a TLS session, when there is one, is shut down first.
    ~Link() {
        if (_ssl) {
            SSL_shutdown(_ssl);
            SSL_free(_ssl);
        }
        close(_fd);
    }
    bool broken() const { return _broken; }
    // Bytes read, 0 at the end, negative on error or time-out.
    long read(char* buffer, size_t size) {
        if (_ssl) {
            int n = SSL_read(_ssl, buffer, static_cast<int>(size));
            // A clean TLS close (SSL_ERROR_ZERO_RETURN) maps to 0, like recv at end of stream; any
            // other failure, the receive time-out included, maps to -1.
            return n > 0 ? n : (SSL_get_error(_ssl, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
        }
        return ::recv(_fd, buffer, size, 0);
    }
    // Loops because send and SSL_write may take only part of the data: 100 bytes sent as 60 then
    // 40 advance data by 60 and leave size 40 for the second pass. MSG_NOSIGNAL keeps a plain
    // write to a closed peer from raising SIGPIPE.
    bool write(const char* data, size_t size) {
        while (size > 0) {
            long n = _ssl ? SSL_write(_ssl, data, static_cast<int>(size)) : ::send(_fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    // True when the peer closed (or sent more); waits up to `ms`.
    bool peerActive(int ms) {
        // poll reports readable both for new bytes and for the peer's close; a time-out (0) or an
        // error counts as inactive.
        pollfd p{_fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

private:
    int _fd;
    SSL* _ssl = nullptr;
    bool _broken = false;
};

} // namespace

// Linear scan over lower-cased names, so "content-length" finds "Content-Length"; when a header
// repeats, the first one wins.
std::string HttpRequestRecord::header(const std::string& name) const {
    std::string wanted = lower(name);
    for (const auto& h : headers) {
        if (lower(h.first) == wanted) {
            return h.second;
        }
    }
    return {};
}

ExtrasHttpServer::ExtrasHttpServer(Handler handler, SSL_CTX* tls) : _handler(std::move(handler)), _tls(tls) {
    // TLS writes to a peer that left would otherwise end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // On any failure below _port stays 0, so ok() is false and no accept thread is started.
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (_listener < 0) {
        return;
    }
    int one = 1;
    setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads the chosen one back into
    // address.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(_listener, 16) != 0 ||
        getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(_listener);
        _listener = -1;
        return;
    }
    _port = ntohs(address.sin_port);
    // Started last, once _listener and _port are set, because acceptLoop reads _listener.
    _acceptThread = std::thread(&ExtrasHttpServer::acceptLoop, this);
}

// A second call to stop is harmless: the joined threads are no longer joinable, the vector is
// empty and the listener is -1.
ExtrasHttpServer::~ExtrasHttpServer() {
    stop();
}

std::string ExtrasHttpServer::url(const std::string& path) const {
    return std::string(_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
}

std::vector<HttpRequestRecord> ExtrasHttpServer::requests() const {
    // Returns a copy under the lock, because serve threads append to _requests at the same time.
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

void ExtrasHttpServer::stop() {
    _stopping = true;
    if (_acceptThread.joinable()) {
        _acceptThread.join();
    }
    // Swapped out under the lock and joined outside it, because serve threads take the same mutex
    // to record requests; joining while holding it could deadlock.
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        connections.swap(_connections);
    }
    for (std::thread& t : connections) {
        t.join();
    }
    if (_listener >= 0) {
        close(_listener);
        _listener = -1;
    }
}

void ExtrasHttpServer::acceptLoop() {
    while (!_stopping) {
        pollfd p{_listener, POLLIN, 0};
        // The 20 ms poll time-out bounds how long stop waits for this loop to notice _stopping.
        if (::poll(&p, 1, 20) <= 0) {
            continue;
        }
        int fd = ::accept(_listener, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        // The 5-second receive time-out makes a stalled client's read fail, so no serve thread
        // blocks forever and stop can always join it.
        timeval timeout{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        std::lock_guard<std::mutex> lock(_mutex);
        // The thread is kept so stop can join it; finished threads stay in the vector until then.
        _connections.emplace_back(&ExtrasHttpServer::serve, this, fd);
    }
}

void ExtrasHttpServer::serve(int fd) {
    Link link(fd, _tls);
    if (link.broken()) {
        return;
    }
    std::string data;
    char buffer[16384];
    size_t headerEnd = std::string::npos;
    // Reads until the blank line after the head; bytes past it (the start of the body) stay in
    // data. End of stream or an error before then drops the connection and records nothing.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        long n = link.read(buffer, sizeof(buffer));
        if (n <= 0) {
            return;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    HttpRequestRecord request;
    std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // Example: for "GET /a HTTP/1.1", space1 = 3 and space2 = 6, giving method "GET" and target
    // "/a"; with no second space the target runs to the end of the line.
    size_t space1 = first.find(' ');
    size_t space2 = first.find(' ', space1 + 1);
    request.method = first.substr(0, space1);
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
    // Header lines start after the first CRLF; a head that is only a request line has none.
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) {
            end = head.size();
        }
        std::string line = head.substr(pos, end - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            // Only leading spaces are stripped; trailing spaces stay in the value. Lines without a
            // colon are skipped.
            value.erase(0, value.find_first_not_of(' '));
            request.headers.emplace_back(line.substr(0, colon), value);
        }
        pos = end + 2;
    }
    // headerEnd + 4 skips the CRLFCRLF; what is left is the part of the body already read.
    std::string body = data.substr(headerEnd + 4);
    // The interim 100 Continue goes out before the body is read, because a client that sent this
    // Expect header may hold the body back until it sees it.
    if (lower(request.header("Expect")) == "100-continue") {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        link.write(kContinue, sizeof(kContinue) - 1);
    }
    // A missing Content-Length means no body. Any bytes already read past the stated length are
    // kept in the body.
    size_t wanted = request.header("Content-Length").empty()
                        ? 0
                        : static_cast<size_t>(std::stoul(request.header("Content-Length")));
    while (body.size() < wanted) {
        long n = link.read(buffer, sizeof(buffer));
        if (n <= 0) {
            return;
        }
        body.append(buffer, static_cast<size_t>(n));
    }
    // The request is recorded before the handler runs, so requests() shows it even when the reply
    // hangs.
    request.body = body;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _requests.push_back(request);
    }
    HttpReply reply = _handler(request);
    if (reply.hang) {
        // Hang: polls every 20 ms until the client closes or sends more, or until stop sets
        // _stopping; nothing is written.
        while (!_stopping && !link.peerActive(20)) {
        }
        return;
    }
    // Content-Length is always the full body size, and Connection: close is set, so each
    // connection carries one request.
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonFor(reply.status) + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
    for (const auto& h : reply.headers) {
        out += h.first + ": " + h.second + "\r\n";
    }
    out += "\r\n";
    if (!link.write(out.data(), out.size())) {
        return;
    }
    // Without both a positive interval and a nonzero piece size, the body goes out in one write.
    if (reply.dripMs <= 0 || reply.dripBytes == 0) {
        link.write(reply.body.data(), reply.body.size());
        return;
    }
    // Example: /slow's 4,000 bytes in 100-byte pieces 50 ms apart make 40 writes over about 2 s.
    // The last piece is whatever is left (250 bytes by 100 ends with 50); stopping cuts the drip
    // short.
    for (size_t sent = 0; sent < reply.body.size() && !_stopping; sent += reply.dripBytes) {
        size_t n = std::min(reply.dripBytes, reply.body.size() - sent);
        if (!link.write(reply.body.data() + sent, n)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.dripMs));
    }
}

} // namespace kiln::test
