#include "XvfbServer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

extern "C" char** environ;

namespace kiln::test {
namespace {

// Generous bounds for what takes milliseconds: a process starting under a
// sanitizer on a busy machine, a server ending on its signal.
constexpr int kBoundMs = 30000;

// Runs in a child process (started by the test below): starts a server,
// prints its process id, waits for a line on its input and then ends the way
// KILN_XVFB_CHILD_END names, without stopping the server.
TEST(XvfbServerChild, EndsWithoutStoppingItsServer) {
    const char* end = std::getenv("KILN_XVFB_CHILD_END");
    if (!end) {
        GTEST_SKIP() << "run by XvfbServerTest in a process of its own";
    }
    static XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error();
    std::cout << "xvfb-pid " << server.pid() << std::endl;
    char go = 0;
    if (read(STDIN_FILENO, &go, 1) != 1) {
        _exit(2);
    }
    const std::string how = end;
    if (how == "abort") {
        std::abort();
    } else if (how == "segv") {
        raise(SIGSEGV);
    } else if (how == "exit") {
        _exit(3);
    }
    // "killed": the parent kills this process meanwhile, as a time limit does.
    for (;;) {
        pause();
    }
}

// Reads from `fd` into `text` until `done` holds, the writers are all gone
// (true) or the bound passes.
bool readUntil(int fd, std::string* text, const std::function<bool(const std::string&)>& done) {
    pollfd waitFor{fd, POLLIN, 0};
    while (!done(*text) && poll(&waitFor, 1, kBoundMs) > 0) {
        char chunk[4096];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            return n == 0;
        }
        text->append(chunk, static_cast<size_t>(n));
    }
    return false;
}

// A program that ends without stopping its X server, however it ends, takes
// the server with it, and the server never held the program's output open:
// a test runner waiting for the end of a dead test's output is not kept
// waiting by its server.
TEST(XvfbServerTest, TheServerEndsWithItsProgramHoweverItEnds) {
    for (const char* how : {"abort", "segv", "killed", "exit"}) {
        SCOPED_TRACE(how);
        int input[2];
        int output[2];
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            env.emplace_back(*e);
        }
        env.push_back(std::string("KILN_XVFB_CHILD_END=") + how);
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        // Its output goes where a test runner reads it: one pipe for both streams.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
        char exe[] = "/proc/self/exe";
        std::string filter = "--gtest_filter=XvfbServerChild.EndsWithoutStoppingItsServer";
        char* argv[] = {exe, filter.data(), nullptr};
        pid_t child = -1;
        const int spawned = posix_spawn(&child, exe, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        ASSERT_EQ(spawned, 0);

        std::string said;
        readUntil(output[0], &said, [](const std::string& text) {
            const size_t at = text.find("xvfb-pid ");
            return at != std::string::npos && text.find('\n', at) != std::string::npos;
        });
        const size_t at = said.find("xvfb-pid ");
        pid_t server = at == std::string::npos ? -1 : std::atoi(said.c_str() + at + 9);
        // Held from before the program ends, so that a process id used again
        // cannot stand in for the server.
        const int serverFd = server > 0 ? static_cast<int>(syscall(SYS_pidfd_open, server, 0)) : -1;
        if (serverFd >= 0) {
            if (std::strcmp(how, "killed") == 0) {
                kill(child, SIGKILL);
            } else {
                EXPECT_EQ(write(input[1], "\n", 1), 1);
            }
            EXPECT_TRUE(readUntil(output[0], &said, [](const std::string&) { return false; }))
                << "the program's output was still held open after it ended";
        } else {
            kill(child, SIGKILL);
            ADD_FAILURE() << "no server started: " << said;
        }
        close(input[1]);
        close(output[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0)) << "status " << status;
        if (serverFd >= 0) {
            pollfd gone{serverFd, POLLIN, 0};
            const bool serverEnded = poll(&gone, 1, kBoundMs) == 1;
            EXPECT_TRUE(serverEnded) << "the X server outlived its program";
            if (!serverEnded) {
                kill(server, SIGKILL);
            }
            close(serverFd);
        }
        if (HasFailure()) {
            break;
        }
    }
}

} // namespace
} // namespace kiln::test
