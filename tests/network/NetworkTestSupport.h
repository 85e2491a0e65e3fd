#pragma once

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "network/AssetPaths.h"
#include "network/WorkerThreads.h"
#include "support/DirectorTestEnv.h"
#include "support/TestCertificateAuthority.h"

extern "C" char** environ;

namespace kiln::test {

// This test program run again as a child process for one test (the
// `gtestFilter`), with `env` added to the environment: tests kill it at a
// chosen point. The child is killed when the object goes.
class ChildTestProcess {
public:
    ChildTestProcess(const std::string& gtestFilter, const std::vector<std::string>& env) {
        std::vector<std::string> all;
        for (char** e = environ; *e; ++e) {
            all.emplace_back(*e);
        }
        all.insert(all.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (std::string& e : all) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        std::string exe = "/proc/self/exe";
        std::string filter = "--gtest_filter=" + gtestFilter;
        char* argv[] = {exe.data(), filter.data(), nullptr};
        if (posix_spawn(&_pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
            _pid = -1;
        }
    }
    ~ChildTestProcess() { kill(); }
    ChildTestProcess(const ChildTestProcess&) = delete;
    ChildTestProcess& operator=(const ChildTestProcess&) = delete;

    bool started() const { return _pid > 0; }
    // Still running (not ended, not killed).
    bool running() {
        if (_pid <= 0) {
            return false;
        }
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            return false;
        }
        return true;
    }
    // SIGKILL, as a crash or a user ending the game would.
    void kill() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            int status = 0;
            waitpid(_pid, &status, 0);
            _pid = -1;
        }
    }

private:
    pid_t _pid = -1;
};

// Waits up to `seconds` for `done`, without running frames.
inline bool waitUntil(const std::function<bool()>& done, double seconds = 20.0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The value of an environment variable, or empty.
inline std::string envText(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A folder of its own for each test (test programs run side by side).
// In a kill test's child process: the update from now on stops for good at
// the step KILN_KILL_STEP names, after writing the file KILN_KILL_MARKER.
// False, and nothing set, when this process is not such a child.
inline bool haltAtTheKillStep() {
    std::string step = envText("KILN_KILL_STEP");
    if (step.empty()) {
        return false;
    }
    std::string marker = envText("KILN_KILL_MARKER");
    extension::setUpdateStepHook([step, marker](const std::string& reached, const std::string&) {
        if (reached == step) {
            std::ofstream(marker, std::ios::binary) << reached;
            for (;;) {
                pause();
            }
        }
    });
    return true;
}

// Steps frames until the parent kills this process; a failure if it never does.
inline void stepUntilKilled(DirectorTestEnv& env) {
    for (int i = 0; i < 6000; ++i) {
        env.step(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "never killed";
}

struct NetworkTempDir {
    std::string path;
    NetworkTempDir() {
        char pattern[] = "/tmp/kiln-network-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            path = pattern;
        }
    }
    ~NetworkTempDir() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeWholeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline bool fileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Writes a zip archive of (name, content) entries; a name ending in '/' is a
// folder entry.
inline bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        return false;
    }
    bool ok = true;
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        ok = ok && zipOpenNewFileInZip(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && (entry.second.empty() ||
                    zipWriteInFileInZip(zip, entry.second.data(), static_cast<unsigned>(entry.second.size())) ==
                        ZIP_OK);
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

inline std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

// A director without GL whose frames the test runs; the workers posting to
// it must all be joined when it goes.
class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        _env = std::make_unique<DirectorTestEnv>(false);
        ASSERT_FALSE(_tmp.path.empty());
    }
    void TearDown() override {
        endEngine();
    }

    // Purges the director (the engine ends): every worker must be joined.
    void endEngine() {
        _env.reset();
        EXPECT_EQ(network::WorkerThreads::threadCount(), 0u);
    }

    // Runs frames until `done` holds or `seconds` of wall time pass.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 10.0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            _env->step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Runs frames for `seconds` of wall time.
    void pumpFor(double seconds) {
        pumpUntil([] { return false; }, seconds);
    }

    void step() { _env->step(1.0f / 60); }

    // One certificate authority for the whole program run.
    static const TestCertificateAuthority& authority() {
        static NetworkTempDir dir;
        static TestCertificateAuthority ca;
        static bool made = ca.create(dir.path);
        EXPECT_TRUE(made);
        return ca;
    }

    std::unique_ptr<DirectorTestEnv> _env;
    NetworkTempDir _tmp;
};

} // namespace kiln::test
