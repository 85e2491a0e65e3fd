#include "XvfbServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kiln::test {

bool XvfbServer::start() {
    int fds[2];
    if (pipe(fds) != 0) {
        _error = "no pipe";
        return false;
    }
    _pid = fork();
    if (_pid < 0) {
        _error = "no fork";
        return false;
    }
    if (_pid == 0) {
        close(fds[0]);
        // The server writes the display number it chose to this descriptor.
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd waitFor{fds[0], POLLIN, 0};
    // The server answers within seconds; give up after 20.
    while (number.find('\n') == std::string::npos && poll(&waitFor, 1, 20000) > 0) {
        char chunk[16];
        ssize_t got = read(fds[0], chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        number.append(chunk, static_cast<size_t>(got));
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        _error = "Xvfb did not start (is the xvfb package installed?)";
        stop();
        return false;
    }
    number.erase(number.find('\n'));
    _display = ":" + number;
    setenv("DISPLAY", _display.c_str(), 1);
    return true;
}

void XvfbServer::stop() {
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
    }
}

} // namespace kiln::test
