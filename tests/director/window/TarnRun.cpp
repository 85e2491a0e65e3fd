/*
 * Runs the tarn program as a child process inside a fresh temporary folder and lets a test watch
 * it. The constructor makes the folder, and write puts files into it before start is called. start
 * forks, sends the child's stdout and stderr into output.txt in that folder, and execs the
 * program. waitForOutput and wait poll every 20 ms, rereading that file or reaping the child. The
 * destructor kills a child that was not reaped and deletes the folder.
 */
#include "TarnRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kiln::test {

namespace {

constexpr int kPollMicroseconds = 20000;

// Creates every ancestor folder of a file path, but not the file itself; "/tmp/x/g/a.txt" makes
// /tmp, /tmp/x and /tmp/x/g. The search starts at index 1 so the leading slash gives no empty
// name, and mkdir failures on folders that exist are ignored.
void makeFolders(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        mkdir(path.substr(0, at).c_str(), 0755);
    }
}

} // namespace

TarnRun::TarnRun() {
    char folder[] = "/tmp/kiln-tarn-XXXXXX";
    // mkdtemp fills in the Xs in place; on failure _folder stays empty, so start refuses to run
    // and the destructor deletes nothing.
    if (mkdtemp(folder)) {
        _folder = folder;
    }
}

TarnRun::~TarnRun() {
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    if (!_folder.empty()) {
        const std::string remove = "rm -rf '" + _folder + "'";
        if (std::system(remove.c_str()) != 0) {
            // A folder left in /tmp is no failure of the program under test.
        }
    }
}

std::string TarnRun::program() {
    return KILN_TARN_PROGRAM;
}

void TarnRun::write(const std::string& relativePath, const std::string& text) const {
    const std::string path = _folder + "/" + relativePath;
    makeFolders(path);
    std::ofstream(path, std::ios::binary) << text;
}

bool TarnRun::start(const std::vector<std::string>& arguments) {
    if (_folder.empty()) {
        return false;
    }
    const std::string log = _folder + "/output.txt";
    // Taken before fork so the child can tell if the parent died before PR_SET_PDEATHSIG took
    // effect.
    const pid_t parent = getpid();
    _pid = fork();
    if (_pid < 0) {
        return false;
    }
    if (_pid == 0) {
        // The program ends with the test that runs it, however the test ends.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            // 127 is the exit status of every setup or exec failure in the child.
            _exit(127);
        }
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || chdir(_folder.c_str()) != 0) {
            _exit(127);
        }
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        // Headless runs draw on the surfaceless display, as the other tests do.
        bool window = false;
        for (const std::string& a : arguments) {
            window = window || a == "--window";
        }
        if (!window) {
            setenv("EGL_PLATFORM", "surfaceless", 1);
        }
        std::vector<std::string> all{program()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // The strings of the child's own copy stay alive until execv, so their data() pointers
        // remain valid.
        for (std::string& a : all) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return true;
}

bool TarnRun::waitForOutput(const std::string& text, int seconds) {
    for (long waited = 0; waited < seconds * 1000000L; waited += kPollMicroseconds) {
        if (output().find(text) != std::string::npos) {
            return true;
        }
        // Once the child is reaped, the file is checked one last time, because the text may have
        // been written just before it exited.
        if (_pid <= 0 || waitpid(_pid, &_status, WNOHANG) == _pid) {
            _pid = -1;
            return output().find(text) != std::string::npos;
        }
        usleep(kPollMicroseconds);
    }
    return false;
}

int TarnRun::wait(int seconds) {
    for (long waited = 0; _pid > 0 && waited < seconds * 1000000L; waited += kPollMicroseconds) {
        if (waitpid(_pid, &_status, WNOHANG) == _pid) {
            _pid = -1;
            break;
        }
        usleep(kPollMicroseconds);
    }
    if (_pid > 0) {
        return -1;
    }
    if (WIFEXITED(_status)) {
        return WEXITSTATUS(_status);
    }
    // A child killed by SIGKILL (9) gives 137.
    return WIFSIGNALED(_status) ? 128 + WTERMSIG(_status) : -1;
}

void TarnRun::signal(int number) const {
    if (_pid > 0) {
        kill(_pid, number);
    }
}

// The whole file is reread on each call; a missing file gives an empty string.
std::string TarnRun::output() const {
    std::ifstream in(_folder + "/output.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace kiln::test
