/*
 * Implements the test console client over one blocking IPv4 socket kept in _fd, which is -1 when
 * closed. Every read goes one byte at a time through readOne. readOne waits with poll against an
 * absolute deadline fixed when the read call begins, so a whole readUntil, readBytes or
 * waitForClose call is bounded by its time-out however the bytes arrive. Connecting again first
 * closes any earlier socket.
 */
#include "support/ConsoleTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kiln::test {

namespace {

using Clock = std::chrono::steady_clock;

// One byte, or -1 on time-out or error, 0 at end of stream.
int readOne(int fd, char* c, Clock::time_point deadline) {
    // The remaining time is recomputed on each pass, so retries after a signal interruption still
    // end at the same deadline.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return -1;
        }
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return -1;
        }
        ssize_t n = recv(fd, c, 1, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // recv returns 0 at end of stream, which callers read as a closed connection.
        return n < 0 ? -1 : static_cast<int>(n);
    }
}

} // namespace

ConsoleTestClient::~ConsoleTestClient() { close(); }

bool ConsoleTestClient::connectTo(int port) {
    close();
    _fd = socket(AF_INET, SOCK_STREAM, 0);
    if (_fd < 0) {
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close();
        return false;
    }
    return true;
}

void ConsoleTestClient::close() {
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
}

void ConsoleTestClient::closeWithReset() {
    if (_fd >= 0) {
        linger l{};
        l.l_onoff = 1;
        l.l_linger = 0;
        // A zero linger time makes the close discard unsent data and send a reset instead of the
        // normal end.
        setsockopt(_fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    }
    close();
}

bool ConsoleTestClient::send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process. Partial sends loop until all bytes have gone.
        ssize_t n = ::send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string ConsoleTestClient::readUntil(const std::string& suffix, int timeoutMs) {
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Reading single bytes stops right at the suffix, leaving any later reply unread for the next
    // call.
    while (got.size() < suffix.size() || got.compare(got.size() - suffix.size(), suffix.size(), suffix) != 0) {
        char c = 0;
        if (readOne(_fd, &c, deadline) != 1) {
            break;
        }
        got += c;
    }
    return got;
}

std::string ConsoleTestClient::readBytes(size_t n, int timeoutMs) {
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < n) {
        char c = 0;
        if (readOne(_fd, &c, deadline) != 1) {
            break;
        }
        got += c;
    }
    return got;
}

bool ConsoleTestClient::waitForClose(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Data still arriving is read and dropped. Only end of stream returns true, and a time-out or
    // error returns false.
    for (;;) {
        char c = 0;
        int r = readOne(_fd, &c, deadline);
        if (r == 0) {
            return true;
        }
        if (r < 0) {
            return false;
        }
    }
}

} // namespace kiln::test
