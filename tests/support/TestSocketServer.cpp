/*
 * Runs the loopback listener behind the test servers: start binds a free port and spawns
 * acceptLoop, which gives each accepted socket a thread running handle, where an optional TLS
 * handshake precedes the derived serve. _mutex guards the _open list and the pause wait; stop sets
 * _stopping once, wakes pausing handlers and the poll, joins the accept thread, shuts down
 * unfinished sockets, joins every handler, then closes descriptors and frees the TLS context.
 */
#include "support/TestSocketServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "support/TestCertificateAuthority.h"

namespace kiln::test {

long TestConnection::read(void* buffer, size_t size) {
    // Bytes readHead read past the blank line are handed out first.
    if (!_pending.empty()) {
        size_t n = std::min(size, _pending.size());
        std::memcpy(buffer, _pending.data(), n);
        _pending.erase(0, n);
        return static_cast<long>(n);
    }
    if (_ssl) {
        int n = SSL_read(_ssl, buffer, static_cast<int>(size));
        // End of stream and errors both give 0.
        return n > 0 ? n : 0;
    }
    ssize_t n = ::recv(_fd, buffer, size, 0);
    return n > 0 ? static_cast<long>(n) : 0;
}

bool TestConnection::readExact(void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        long n = read(out, size);
        if (n <= 0) {
            return false;
        }
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool TestConnection::write(const void* data, size_t size) {
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        long n = 0;
        if (_ssl) {
            n = SSL_write(_ssl, in, static_cast<int>(size));
        } else {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return rather than a
            // SIGPIPE.
            n = ::send(_fd, in, size, MSG_NOSIGNAL);
        }
        if (n <= 0) {
            return false;
        }
        in += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool TestConnection::readHead(std::string* head) {
    std::string data;
    char buffer[4096];
    for (;;) {
        size_t end = data.find("\r\n\r\n");
        if (end != std::string::npos) {
            *head = data.substr(0, end);
            // Leftover bytes go in front of anything already pending, keeping the stream in order.
            _pending = data.substr(end + 4) + _pending;
            return true;
        }
        // Gives up when 1 << 20 bytes (1 MiB) arrive without a blank line.
        if (data.size() > 1 << 20) {
            return false;
        }
        long n = read(buffer, sizeof(buffer));
        if (n <= 0) {
            return false;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
}

TestSocketServer::~TestSocketServer() {
    stop();
}

bool TestSocketServer::start(const TestCertificateAuthority* tls) {
    if (tls) {
        _ctx = SSL_CTX_new(TLS_server_method());
        // Certificate and key load before any socket exists, so a bad file fails start early.
        if (!_ctx || SSL_CTX_use_certificate_file(_ctx, tls->certFile().c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(_ctx, tls->keyFile().c_str(), SSL_FILETYPE_PEM) != 1) {
            return false;
        }
    }
    _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listenFd < 0 || ::pipe2(_wakePipe, O_CLOEXEC) != 0) {
        return false;
    }
    int yes = 1;
    ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname reads it back for _port.
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(_listenFd, 64) != 0 ||
        ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return false;
    }
    _port = ntohs(addr.sin_port);
    _acceptThread = std::thread(&TestSocketServer::acceptLoop, this);
    return true;
}

void TestSocketServer::stop() {
    // Only the first call goes on, so the derived and base destructors may both call stop.
    if (_stopping.exchange(true)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Notifying under the lock means a pause that checked _stopping before it was set is
        // already waiting and is woken.
        _wake.notify_all();
    }
    // One byte on the pipe wakes the poll in acceptLoop.
    if (_wakePipe[1] >= 0) {
        char byte = 1;
        (void)!::write(_wakePipe[1], &byte, 1);
    }
    if (_acceptThread.joinable()) {
        _acceptThread.join();
    }
    // With the accept thread joined, no more entries reach _open.
    std::vector<Open> open;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (Open& o : _open) {
            // Unfinished connections are shut down so blocked reads and writes in their handlers
            // return.
            if (!o.done) {
                ::shutdown(o.fd, SHUT_RDWR);
            }
        }
        // Joined outside the lock, since each handle takes _mutex at its end and would deadlock
        // against a join made under it.
        open.swap(_open);
    }
    for (Open& o : open) {
        if (o.thread.joinable()) {
            o.thread.join();
        }
    }
    // Descriptors close only after every thread is joined.
    for (int* fd : {&_listenFd, &_wakePipe[0], &_wakePipe[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    // The context goes last, after each handler has freed the SSL it made from it.
    if (_ctx) {
        SSL_CTX_free(_ctx);
        _ctx = nullptr;
    }
}

bool TestSocketServer::pause(int milliseconds) {
    std::unique_lock<std::mutex> lock(_mutex);
    // True when the whole time passed; false when stop ended the wait.
    return !_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return _stopping.load(); });
}

void TestSocketServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{_listenFd, POLLIN, 0}, {_wakePipe[0], POLLIN, 0}};
        // The poll waits without limit; a byte on the wake pipe or the stop flag ends the loop.
        if (::poll(fds, 2, -1) < 0 || _stopping.load() || (fds[1].revents & POLLIN)) {
            return;
        }
        if (!(fds[0].revents & POLLIN)) {
            continue;
        }
        int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // TCP_NODELAY sends small trickled pieces at once rather than merging them.
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        ++_accepted;
        std::lock_guard<std::mutex> lock(_mutex);
        // stop may have begun during accept; the new socket is then closed rather than given a
        // thread.
        if (_stopping.load()) {
            ::close(fd);
            return;
        }
        size_t slot = _open.size();
        // The entry exists and the lock is held before the thread starts, so handle's final lookup
        // by slot finds the entry complete.
        _open.push_back(Open{std::thread(), fd, false});
        _open.back().thread = std::thread(&TestSocketServer::handle, this, fd, slot);
    }
}

void TestSocketServer::handle(int fd, size_t slot) {
    SSL* ssl = nullptr;
    bool ready = true;
    if (_ctx) {
        ssl = SSL_new(_ctx);
        SSL_set_fd(ssl, fd);
        ready = SSL_accept(ssl) == 1;
    }
    if (ready) {
        TestConnection connection(fd, ssl);
        serve(connection);
    }
    if (ssl) {
        if (ready) {
            // A close notification is sent only after a completed handshake.
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
    }
    // Clears this thread's OpenSSL error queue.
    ERR_clear_error();
    std::lock_guard<std::mutex> lock(_mutex);
    // stop() may have swapped the list away; then the slot is no longer ours.
    if (slot < _open.size() && _open[slot].fd == fd && !_open[slot].done) {
        // Marking done keeps stop from shutting down this descriptor once it is closed here and
        // its number possibly reused.
        _open[slot].done = true;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace kiln::test
