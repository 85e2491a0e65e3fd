#pragma once

#include <string>
#include <sys/types.h>

namespace kiln::test {

// A virtual X server (Xvfb) this test program starts for its windows and
// stops when done; DISPLAY points at it while it runs.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server and waits until it takes clients; false (with the
    // reason in error()) when it cannot.
    bool start();
    void stop();
    const std::string& display() const { return _display; }
    const std::string& error() const { return _error; }

private:
    pid_t _pid = -1;
    std::string _display;
    std::string _error;
};

} // namespace kiln::test
