#pragma once

#include <string>
#include <sys/types.h>

namespace kiln::test {

// A virtual X server (Xvfb) this test program starts for its windows and
// stops when done; DISPLAY points at it while it runs.
// The server ends with the thread that started it however that thread's
// program ends (a crash, an abort, a kill at a time limit), and holds none
// of the program's descriptors: a test runner reading the program's output
// sees it end with the program.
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
    // The server's process while it runs; -1 otherwise.
    pid_t pid() const { return _pid; }

private:
    pid_t _pid = -1;
    std::string _display;
    std::string _error;
};

} // namespace kiln::test
