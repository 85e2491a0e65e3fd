#pragma once

#include <string>

namespace kiln::test {

// A blocking TCP client for the debug console's tests: connects to
// 127.0.0.1, sends raw bytes and reads replies with a time-out so that a
// missing reply fails the test instead of hanging it.
class ConsoleTestClient {
public:
    ConsoleTestClient() = default;
    ~ConsoleTestClient();
    ConsoleTestClient(const ConsoleTestClient&) = delete;
    ConsoleTestClient& operator=(const ConsoleTestClient&) = delete;

    bool connectTo(int port);
    void close();
    // Closes with a reset instead of an orderly end (as a crashed peer would).
    void closeWithReset();
    bool isConnected() const { return _fd >= 0; }

    bool send(const std::string& bytes);
    // Reads until the bytes received so far end with `suffix`; returns them
    // (everything read, possibly incomplete on time-out or end of stream).
    std::string readUntil(const std::string& suffix, int timeoutMs = 3000);
    // Exactly n bytes, or fewer on time-out or end of stream.
    std::string readBytes(size_t n, int timeoutMs = 3000);
    // True when the server closed the connection (end of stream) within the time.
    bool waitForClose(int timeoutMs = 3000);

private:
    int _fd = -1;
};

} // namespace kiln::test
