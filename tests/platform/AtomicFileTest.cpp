/*
 * Checks AtomicFile::write and AtomicFile::removeCutWrites in a fresh temporary folder, running
 * each behaviour once with unnamed and once with named temporaries through
 * setUnnamedTemporariesForTests. namesBeside lists whatever sits next to the target, so a test can
 * require that nothing stray is left behind. Behaviour across processes, such as folder locks and
 * a writer killed part-way, is checked by forking. inChildProcess carries a small result back
 * through the exit status, and the setPauseForTests hook lets a test act at the one moment a
 * temporary exists. TearDown resets both hooks, so no test's setting reaches the next.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "platform/AtomicFile.h"
#include "support/EncodedFixtures.h"
#include "support/LogCapture.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;

// The two ways a write makes its temporary; every behaviour below holds for both.
const struct Way {
    const char* name;
    // Passed to setUnnamedTemporariesForTests; true is also the value TearDown restores after
    // every test.
    bool unnamed;
} kWays[] = {
    {"unnamed temporary", true},
    {"named temporary", false},
};

// Runs `body` in a child process: its result (0-125) comes back as the
// child's exit status; -1 when the child did not exit.
int inChildProcess(const std::function<int()>& body) {
    // The child is a full copy of the test process, hooks and fixture state included. _exit skips
    // destructors and gtest's own end-of-run work in the child, so only the parent reports.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body());
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all give -1. WEXITSTATUS only
    // yields 0-255, so -1 cannot be mistaken for a body's result.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Log forwarder used in a forked child. It counts lines containing "removed ", so the parent
// learns through the exit status how many temporaries another process's cleaning deleted. count
// must point to an int.
void countRemovals(const char* line, void* count) {
    if (std::strstr(line, "removed ")) {
        ++*static_cast<int*>(count);
    }
}

// A folder of its own, with "save.plist" as the file written.
class AtomicFileTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place, so pattern holds the real folder name afterwards. If
    // it fails, the test stops before any path is set.
    void SetUp() override {
        char pattern[] = "/tmp/kiln-atomicfile-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        _tmp = pattern;
        _target = (_tmp / "save.plist").string();
    }
    // Restores the state every test starts from, with no pause hook and unnamed temporaries,
    // before deleting the folder.
    void TearDown() override {
        AtomicFile::setPauseForTests(nullptr);
        AtomicFile::setUnnamedTemporariesForTests(true);
        fs::remove_all(_tmp);
    }
    // Everything in the folder but the file itself.
    std::vector<std::string> namesBeside() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(_tmp)) {
            if (entry.path() != fs::path(_target)) {
                names.push_back(entry.path().filename().string());
            }
        }
        // Sorted so a comparison with an expected vector does not depend on directory order. The
        // target is left out, so a finished write counts as leaving nothing.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A temporary of save.plist is the hidden stem followed by exactly six letters or digits. For
    // example ".save.plist.kiln-a1B2c3" is 17 + 6 = 23 characters and matches, while a five- or
    // seven-character suffix does not.
    static bool isTemporaryOfTheSave(const std::string& name) {
        const std::string stem = ".save.plist.kiln-";
        return name.size() == stem.size() + 6 && name.compare(0, stem.size(), stem) == 0 &&
               std::all_of(name.begin() + long(stem.size()), name.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    }

    fs::path _tmp;
    std::string _target;
};

TEST_F(AtomicFileTest, WritesReplaceTheFileWholeAndLeaveNothingBeside) {
    // Includes an empty write and one of 1 << 20 = 1048576 bytes, each written over the one
    // before.
    const std::string contents[] = {"first", "", std::string(1 << 20, 'z'), "last"};
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        AtomicFile::setUnnamedTemporariesForTests(way.unnamed);
        for (const std::string& content : contents) {
            ASSERT_TRUE(AtomicFile::write(_target, content)) << content.size();
            EXPECT_EQ(content, test::readFileBytes(_target));
            EXPECT_EQ(std::vector<std::string>{}, namesBeside());
        }
        // A bare name is a file of the current folder.
        EXPECT_EQ(0, inChildProcess([&] {
                      // The chdir happens in a child, so the test process keeps its working
                      // folder. The pointer-and-length write with a bare name must land in that
                      // current folder.
                      return ::chdir(_tmp.c_str()) == 0 && AtomicFile::write("bare.plist", "bare", 4) ? 0 : 1;
                  }));
        EXPECT_EQ("bare", test::readFileBytes(_tmp / "bare.plist"));
        // Removed so the check below, and the next way's loop, start from an empty folder.
        fs::remove(_tmp / "bare.plist");
        EXPECT_EQ(std::vector<std::string>{}, namesBeside());
    }
}

TEST_F(AtomicFileTest, FailuresLogOneLineAndLeaveTheFolderAsItWas) {
    // dir.plist is one of the failing cases and also the one name namesBeside must still find
    // after every failed write.
    fs::create_directory(_tmp / "dir.plist");
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"a folder that is not there", (_tmp / "no/such/save.plist").string()},
        {"a folder in the way", (_tmp / "dir.plist").string()},
        {"a folder's path", _tmp.string() + "/"},
        {"no path", ""},
    };
    for (const Way& way : kWays) {
        AtomicFile::setUnnamedTemporariesForTests(way.unnamed);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            // Scoped to one case, so the size and count checks see only the lines from this write.
            LogCapture log;
            EXPECT_FALSE(AtomicFile::write(c.path, std::string("data")));
            EXPECT_EQ(1u, log.size());
            // The expected prefix embeds the path as given, so the empty-path case expects
            // "FileUtils: cannot write : ".
            EXPECT_EQ(1, log.count("FileUtils: cannot write " + c.path + ": "));
            EXPECT_EQ(std::vector<std::string>{"dir.plist"}, namesBeside());
        }
    }
}

// A write paused with its temporary named (the one moment a temporary
// exists, in either way) holds it locked: a cleaning, here or in another
// program, leaves it and logs nothing, and the write then lands.
TEST_F(AtomicFileTest, AWriteInFlightIsLeftAloneByEveryCleaning) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        AtomicFile::setUnnamedTemporariesForTests(way.unnamed);
        ASSERT_TRUE(AtomicFile::write(_target, std::string("old")));
        LogCapture log;
        int paused = 0;
        // The hook runs inside write while the temporary exists and already holds the new bytes.
        // From there two cleanings run, one in this process and one in a forked child that counts
        // its removals, and neither may delete the temporary.
        AtomicFile::setPauseForTests([&](const std::string& temp) {
            ++paused;
            EXPECT_EQ(_tmp, fs::path(temp).parent_path());
            EXPECT_TRUE(isTemporaryOfTheSave(fs::path(temp).filename().string())) << temp;
            EXPECT_EQ("new", test::readFileBytes(temp));
            AtomicFile::removeCutWrites(_target);
            EXPECT_TRUE(fs::exists(temp)) << "taken by a cleaning in this program";
            const int removedElsewhere = inChildProcess([&] {
                int removed = 0;
                setLogForwarder(&countRemovals, &removed);
                AtomicFile::removeCutWrites(_target);
                return removed;
            });
            EXPECT_EQ(0, removedElsewhere);
            EXPECT_TRUE(fs::exists(temp)) << "taken by a cleaning in another program";
            // The target still holds "old" at the pause: the new bytes reach it only after the
            // hook returns.
            EXPECT_EQ("old", test::readFileBytes(_target));
        });
        EXPECT_TRUE(AtomicFile::write(_target, std::string("new")));
        // Cleared before any later write in this loop could fire it again.
        AtomicFile::setPauseForTests(nullptr);
        EXPECT_EQ(1, paused);
        // No cleaning logged anything, because there was nothing cut short to remove.
        EXPECT_EQ(0u, log.size());
        EXPECT_EQ("new", test::readFileBytes(_target));
        EXPECT_EQ(std::vector<std::string>{}, namesBeside());
    }
}

// A program killed in the middle of a write leaves the old file whole, or
// the new one, and at most one temporary, which the next cleaning removes
// with a line saying so.
TEST_F(AtomicFileTest, AWriteCutShortLeavesAWholeFileAndAtMostATemporaryTheNextCleaningTakes) {
    enum class Cut { AtThePause, WhileWriting };
    const struct {
        const char* what;
        bool unnamed;
        Cut cut;
    } cases[] = {
        {"unnamed temporary, ended at its pause", true, Cut::AtThePause},
        {"unnamed temporary, killed while writing", true, Cut::WhileWriting},
        {"named temporary, ended at its pause", false, Cut::AtThePause},
        {"named temporary, killed while writing", false, Cut::WhileWriting},
    };
    const std::string old = "old";
    // 32 << 20 = 33554432 bytes, large enough that a kill 5 ms after the child signals is likely
    // to land while the write is still going.
    const std::string big(32 << 20, 'n');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AtomicFile::setUnnamedTemporariesForTests(c.unnamed);
        ASSERT_TRUE(AtomicFile::write(_target, old));
        // The pipe lets the parent wait until the child is about to write before starting its 5 ms
        // timer. In the AtThePause cases nothing is sent and the pipe only closes.
        int ready[2];
        ASSERT_EQ(0, ::pipe(ready));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            if (c.cut == Cut::AtThePause) {
                // Ending the child inside the pause leaves the named temporary on disk and the
                // target untouched, which the checks below expect.
                AtomicFile::setPauseForTests([](const std::string&) { ::_exit(0); });
            } else {
                const char go = 1;
                (void)!::write(ready[1], &go, 1);
            }
            // A child that returns from write exits with 1. Its status is reaped but not checked,
            // since a WhileWriting child may finish before the kill arrives.
            AtomicFile::write(_target, big);
            ::_exit(1);
        }
        ::close(ready[1]);
        if (c.cut == Cut::WhileWriting) {
            char go = 0;
            ASSERT_EQ(1, ::read(ready[0], &go, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::kill(pid, SIGKILL);
        }
        ::close(ready[0]);
        int status = 0;
        ASSERT_EQ(pid, ::waitpid(pid, &status, 0));

        const std::vector<std::string> left = namesBeside();
        // Either way, at most one leftover, and it must look like a temporary of the save rather
        // than any other name.
        EXPECT_LE(left.size(), 1u);
        for (const std::string& name : left) {
            EXPECT_TRUE(isTemporaryOfTheSave(name)) << name;
        }
        const std::string now = test::readFileBytes(_target);
        if (c.cut == Cut::AtThePause) {
            // Cut at the pause, exactly one temporary remains and the target still holds the old
            // contents.
            EXPECT_EQ(1u, left.size());
            EXPECT_EQ(old, now);
        } else {
            // A kill mid-write leaves either whole file, never a mix of the two.
            EXPECT_TRUE(now == old || now == big) << now.size() << " bytes";
        }
        LogCapture log;
        AtomicFile::removeCutWrites(_target);
        EXPECT_EQ(std::vector<std::string>{}, namesBeside());
        // Each leftover gives one "that was cut short" line and no other line, so 0 or 1 of each.
        // The target is left as the cut write found it.
        EXPECT_EQ(int(left.size()), log.count("that was cut short"));
        EXPECT_EQ(left.size(), log.size());
        EXPECT_EQ(now, test::readFileBytes(_target));
    }
}

// The folder's own lock keeps cleanings and the making of named temporaries
// apart: a cleaning skips the folder while a write makes its temporary, and
// a named temporary waits for a cleaning's scan to end. An unnamed one has
// nothing to wait for.
TEST_F(AtomicFileTest, TheFoldersLockKeepsCleaningsAndNewNamedTemporariesApart) {
    // A stale temporary with a matching name, so a cleaning has something to remove.
    const fs::path cut = _tmp / ".save.plist.kiln-Cut001";
    std::ofstream(cut, std::ios::binary) << "cut";
    // The folder itself is opened so the test can flock the same lock that cleanings and named
    // writes use.
    const int folder = ::open(_tmp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    {
        LogCapture log;
        // While another holder has a shared lock, removeCutWrites skips the folder: the stale file
        // survives and nothing is logged. Once the lock is released, the second call removes it
        // with exactly one line.
        ASSERT_EQ(0, ::flock(folder, LOCK_SH));
        AtomicFile::removeCutWrites(_target);
        EXPECT_TRUE(fs::exists(cut));
        ASSERT_EQ(0, ::flock(folder, LOCK_UN));
        AtomicFile::removeCutWrites(_target);
        EXPECT_FALSE(fs::exists(cut));
        EXPECT_EQ(1u, log.size());
    }

    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        AtomicFile::setUnnamedTemporariesForTests(way.unnamed);
        // The test holds the folder exclusively for the whole of each write attempt.
        ASSERT_EQ(0, ::flock(folder, LOCK_EX));
        std::atomic<bool> done{false};
        std::thread writer([&] {
            EXPECT_TRUE(AtomicFile::write(_target, std::string(way.name)));
            done = true;
        });
        if (way.unnamed) {
            // An unnamed temporary needs no folder lock, so the write must finish while the lock
            // is held. The loop polls every 5 ms for up to 10 s.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done && std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_TRUE(done) << "waited for the cleaning";
        } else {
            // A named temporary waits for the lock. After 200 ms the write must be unfinished and
            // must have created nothing beside the target.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(done) << "made its temporary during a cleaning";
            EXPECT_EQ(std::vector<std::string>{}, namesBeside());
        }
        // Releasing the lock lets a waiting named write go ahead, and join waits for it before its
        // result is checked.
        ASSERT_EQ(0, ::flock(folder, LOCK_UN));
        writer.join();
        EXPECT_EQ(way.name, test::readFileBytes(_target));
        EXPECT_EQ(std::vector<std::string>{}, namesBeside());
    }
    ::close(folder);
}

} // namespace
} // namespace kiln
