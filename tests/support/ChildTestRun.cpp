/*
 * Reruns the current executable through /proc/self/exe in a child process, with a gtest filter and
 * the flag variable added to a copy of the environment. It then polls for the child's exit until
 * the limit and kills the child if it is still running. Only exit status 0 counts as passed, and a
 * failed spawn counts as failed.
 */
#include "support/ChildTestRun.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace kiln::test {

ChildTestEnd runTestInChild(const std::string& filter, const std::string& flag, int limitSeconds) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    env.push_back(flag + "=1");
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    std::string filterArg = "--gtest_filter=" + filter;
    char* argv[] = {exe, filterArg.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, exe, nullptr, nullptr, argv, envp.data()) != 0) {
        return ChildTestEnd::Failed;
    }
    // Polled in steps of 50 ms.
    int status = 0;
    // A limit of 2 seconds allows 2000 ms, so 40 polls 50 ms apart.
    for (long waited = 0; waited < limitSeconds * 1000L; waited += 50) {
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildTestEnd::Passed : ChildTestEnd::Failed;
        }
        usleep(50 * 1000);
    }
    kill(child, SIGKILL);
    // Reaps the killed child so it is not left as a zombie.
    waitpid(child, &status, 0);
    return ChildTestEnd::TimedOut;
}

} // namespace kiln::test
