// A terminal window, as a player's: opens a pseudo-terminal, starts an
// interactive bash on it, types a command line, keeps reading what the
// terminal shows (a full terminal would block the program writing to it),
// and once a given file exists does what the player does next, then closes
// the terminal as a window closes: the shell is hung up, hangs up its jobs
// and exits, and the kernel hangs up the terminal's foreground process group.
//
//   terminal_window <file to wait for> <command line> [step...]
//
// Steps, in order: "ctrl-c" and "ctrl-z" type the terminal's interrupt and
// suspend characters (the terminal, not the test, signals the foreground
// job), "type=<line>" types a line, "sleep=<ms>" waits, "until=<file>[,...]"
// waits for one of the files (two minutes at most). Without steps the window
// closes 300 ms after the file came.
//
// Exits 0 once the shell has ended; 2 when something could not be set up or
// a file did not come within two minutes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

bool exists(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0;
}

// Reads what the terminal shows for a while; true once `until` returns true.
template <typename Until>
bool drain(int master, std::chrono::milliseconds limit, std::string* shown, Until until) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (until()) {
            return true;
        }
        pollfd p {master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof(buffer));
            if (n > 0 && shown) {
                shown->append(buffer, size_t(n));
            } else if (n <= 0) {
                // The shell has gone: nothing more will show.
                usleep(20000);
            }
        }
    }
    return until();
}

// Reads what the terminal shows until one of the files (separated by
// commas) exists; false, saying so, after two minutes.
bool waitForOneOf(int master, const std::string& files, std::string* shown) {
    const bool came = drain(master, std::chrono::seconds(120), shown, [&] {
        for (size_t from = 0; from <= files.size();) {
            const size_t comma = std::min(files.find(',', from), files.size());
            if (exists(files.substr(from, comma - from).c_str())) {
                return true;
            }
            from = comma + 1;
        }
        return false;
    });
    if (!came) {
        std::fprintf(stderr, "terminal_window: %s did not come; the terminal showed:\n%s\n", files.c_str(),
                     shown->c_str());
    }
    return came;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: terminal_window <file to wait for> <command line> [step...]\n");
        return 2;
    }
    const std::string file = argv[1];
    const std::string line = std::string(argv[2]) + "\n";

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("terminal_window: no pseudo-terminal");
        return 2;
    }
    const std::string slaveName = ptsname(master);
    const pid_t shell = fork();
    if (shell < 0) {
        std::perror("terminal_window: fork");
        return 2;
    }
    if (shell == 0) {
        // A new session whose controlling terminal is the new one, with the
        // signals as a terminal emulator starts its shell.
        setsid();
        const int slave = open(slaveName.c_str(), O_RDWR);
        if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) {
            _exit(127);
        }
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
            signal(s, SIG_DFL);
        }
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (slave > 2) {
            close(slave);
        }
        close(master);
        setenv("PS1", "$ ", 1);
        setenv("TERM", "xterm", 1);
        execlp("bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
        _exit(127);
    }

    std::string shown;
    // The prompt says the shell is ready to read the line.
    drain(master, std::chrono::seconds(10), &shown, [&] { return shown.find("$ ") != std::string::npos; });
    if (write(master, line.data(), line.size()) != ssize_t(line.size())) {
        std::perror("terminal_window: typing");
        return 2;
    }
    bool done = waitForOneOf(master, file, &shown);
    if (argc == 3) {
        // The window closes a moment after the game shows it runs.
        drain(master, std::chrono::milliseconds(300), nullptr, [] { return false; });
    }
    for (int i = 3; i < argc && done; ++i) {
        const std::string step = argv[i];
        std::string typed;
        if (step == "ctrl-c") {
            typed = "\x03";
        } else if (step == "ctrl-z") {
            typed = "\x1a";
        } else if (step.rfind("type=", 0) == 0) {
            typed = step.substr(5) + "\n";
        } else if (step.rfind("sleep=", 0) == 0) {
            drain(master, std::chrono::milliseconds(std::atoi(step.c_str() + 6)), &shown, [] { return false; });
        } else if (step.rfind("until=", 0) == 0) {
            done = waitForOneOf(master, step.substr(6), &shown);
        } else {
            std::fprintf(stderr, "terminal_window: no such step: %s\n", step.c_str());
            done = false;
        }
        if (!typed.empty() && write(master, typed.data(), typed.size()) != ssize_t(typed.size())) {
            std::perror("terminal_window: typing");
            done = false;
        }
    }
    close(master);
    int status = 0;
    waitpid(shell, &status, 0);
    return done ? 0 : 2;
}
