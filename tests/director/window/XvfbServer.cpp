#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace kiln::test {

namespace {

// The server's messages, read back when it does not start.
std::string readFrom(int fd) {
    std::string text;
    char chunk[512];
    off_t at = 0;
    ssize_t got = 0;
    while (text.size() < 4096 && (got = pread(fd, chunk, sizeof chunk, at)) > 0) {
        text.append(chunk, static_cast<size_t>(got));
        at += got;
    }
    return text;
}

} // namespace

bool XvfbServer::start() {
    _display.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        _error = "no pipe";
        return false;
    }
    // Its messages go to a file of no name (not to this program's output,
    // which a test runner reads until every writer is gone).
    char logName[] = "/tmp/kiln-xvfb-XXXXXX";
    const int log = mkostemp(logName, O_CLOEXEC);
    if (log >= 0) {
        unlink(logName);
    }
    const pid_t parent = getpid();
    _pid = fork();
    if (_pid < 0) {
        _error = "no fork";
        close(fds[0]);
        close(fds[1]);
        if (log >= 0) {
            close(log);
        }
        return false;
    }
    if (_pid == 0) {
        // Only async-signal-safe calls until exec. The server gets SIGTERM
        // (on which it removes its socket and lock file) when this thread
        // ends; a parent already gone before that was set leaves no one to
        // serve.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) {
            _exit(127);
        }
        const int none = open("/dev/null", O_RDWR);
        if (none < 0) {
            _exit(127);
        }
        dup2(none, STDIN_FILENO);
        dup2(log >= 0 ? log : none, STDOUT_FILENO);
        dup2(log >= 0 ? log : none, STDERR_FILENO);
        // The server writes the display number it chose to descriptor 3;
        // every other descriptor of the program stays behind.
        if (fds[1] == 3 ? fcntl(3, F_SETFD, 0) != 0 : dup2(fds[1], 3) != 3) {
            _exit(127);
        }
        syscall(SYS_close_range, 4u, UINT_MAX, 0u);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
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
        if (log >= 0) {
            const std::string said = readFrom(log);
            if (!said.empty()) {
                _error += "; it said: " + said;
            }
        }
    } else {
        number.erase(number.find('\n'));
        _display = ":" + number;
        setenv("DISPLAY", _display.c_str(), 1);
    }
    if (log >= 0) {
        close(log);
    }
    return !_display.empty();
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
