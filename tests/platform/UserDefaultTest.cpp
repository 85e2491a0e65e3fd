#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Value.h"
#include "platform/AtomicFile.h"
#include "platform/FileUtils.h"
#include "platform/PropertyList.h"
#include "platform/UserDefault.h"
#include "support/EncodedFixtures.h"
#include "support/LogCapture.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;

// A user-defaults world in temporary folders: the writable folder (the store)
// and the caches folder (the old XML file).
class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kiln-userdefault-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        _tmp = pattern;
        UserDefault::destroyInstance();
        FileUtils::getInstance()->setWritablePath((_tmp / "writable").c_str());
        _xml = _tmp / "cache/tarn/UserDefault.xml";
        UserDefault::setXMLFilePath(_xml.string());
    }
    void TearDown() override {
        AtomicFile::setUnnamedTemporariesForTests(true);
        UserDefault::destroyInstance();
        // A fresh instance for whoever comes next; never the real home here.
        FileUtils::destroyInstance();
        fs::remove_all(_tmp);
    }
    void writeOldFile(const std::string& body) {
        fs::create_directories(_xml.parent_path());
        std::ofstream(_xml) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" << body
                            << "</userDefaultRoot>\n";
    }
    // Drops the instance and the loaded store, as a new run of the program would.
    UserDefault* restart() {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    fs::path _tmp;
    fs::path _xml;
};

TEST_F(UserDefaultTest, UnsetKeysGiveDefaults) {
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_FALSE(ud->getBoolForKey("k"));
    EXPECT_TRUE(ud->getBoolForKey("k", true));
    EXPECT_EQ(0, ud->getIntegerForKey("k"));
    EXPECT_EQ(-3, ud->getIntegerForKey("k", -3));
    EXPECT_EQ(0.0f, ud->getFloatForKey("k"));
    EXPECT_EQ(2.5f, ud->getFloatForKey("k", 2.5f));
    EXPECT_EQ(0.0, ud->getDoubleForKey("k"));
    EXPECT_EQ("", ud->getStringForKey("k"));
    EXPECT_EQ("d", ud->getStringForKey("k", "d"));
    EXPECT_EQ(7, ud->getIntegerForKey(nullptr, 7));
    ud->setIntegerForKey(nullptr, 1);  // ignored
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, ValuesPersistAcrossRuns) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setBoolForKey("b", true);
    ud->setIntegerForKey("i", -42);
    ud->setFloatForKey("f", 0.1f);
    ud->setDoubleForKey("d", 1.0 / 3.0);
    ud->setStringForKey("s", "tarn & <co>");
    EXPECT_EQ(-42, ud->getIntegerForKey("i"));  // visible before any flush
    ud->flush();
    EXPECT_TRUE(fs::exists(_tmp / "writable/UserDefaults.plist"));

    ud = restart();
    EXPECT_TRUE(ud->getBoolForKey("b"));
    EXPECT_EQ(-42, ud->getIntegerForKey("i"));
    EXPECT_EQ(0.1f, ud->getFloatForKey("f"));
    EXPECT_EQ(1.0 / 3.0, ud->getDoubleForKey("d"));
    EXPECT_EQ("tarn & <co>", ud->getStringForKey("s"));

    // Unflushed values are written when the instance is destroyed.
    ud->setIntegerForKey("late", 9);
    ud = restart();
    EXPECT_EQ(9, ud->getIntegerForKey("late"));
}

TEST_F(UserDefaultTest, StoredValuesConvertBetweenKinds) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("n", 42);
    ud->setStringForKey("text", "12.5xyz");
    ud->setStringForKey("yes", "YES");
    ud->setBoolForKey("flag", true);
    ud->setDoubleForKey("real", 2.75);
    struct Case {
        const char* key;
        std::string asString;
        int asInt;
        double asDouble;
        bool asBool;
    } cases[] = {
        {"n", "42", 42, 42.0, true},
        {"text", "12.5xyz", 12, 12.5, true},
        {"yes", "YES", 0, 0.0, true},
        {"flag", "1", 1, 1.0, true},
        {"real", "2.75", 2, 2.75, true},
    };
    for (int run = 0; run < 2; ++run) {  // in memory, then reloaded from disk
        for (const Case& c : cases) {
            EXPECT_EQ(c.asString, ud->getStringForKey(c.key)) << c.key;
            EXPECT_EQ(c.asInt, ud->getIntegerForKey(c.key)) << c.key;
            EXPECT_EQ(c.asDouble, ud->getDoubleForKey(c.key)) << c.key;
            EXPECT_EQ(c.asBool, ud->getBoolForKey(c.key)) << c.key;
        }
        ud->flush();
        ud = restart();
    }
}

TEST_F(UserDefaultTest, OldFileKeysMigrateOnceAndLeaveTheFile) {
    writeOldFile("<level>7</level><sound>TRUE</sound><name>hero</name><vol>0.5</vol><blank/>");
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_TRUE(UserDefault::isXMLFileExist());

    EXPECT_EQ(7, ud->getIntegerForKey("level", 0));
    EXPECT_EQ(std::string::npos, test::readFileBytes(_xml).find("level"));
    EXPECT_FALSE(ud->getBoolForKey("sound", true));  // only "true" is true
    EXPECT_EQ(0.5, ud->getDoubleForKey("vol"));
    EXPECT_EQ("x", ud->getStringForKey("blank", "x"));  // no value: removed, default
    EXPECT_EQ(std::string::npos, test::readFileBytes(_xml).find("blank"));

    // The migrated values are already on disk in the store.
    ud = restart();
    EXPECT_EQ(7, ud->getIntegerForKey("level", 0));
    EXPECT_FALSE(ud->getBoolForKey("sound", true));

    // Setting a key still in the old file drops the old value for good.
    ud->setStringForKey("name", "new");
    EXPECT_EQ(std::string::npos, test::readFileBytes(_xml).find("hero"));
    EXPECT_TRUE(fs::exists(_xml));

    // The root is empty now: the next look-up deletes the file.
    EXPECT_EQ("new", ud->getStringForKey("name"));
    EXPECT_FALSE(fs::exists(_xml));
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, BrokenFilesAreLoggedAndIgnored) {
    std::vector<std::string> lines;
    setLogForwarder([](const char* line, void* out) { static_cast<std::vector<std::string>*>(out)->push_back(line); },
                    &lines);
    writeOldFile("");
    std::ofstream(_xml, std::ios::trunc).close();  // empty old file
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_EQ(3, ud->getIntegerForKey("k", 3));
    std::ofstream(_xml, std::ios::trunc) << "no xml here";
    EXPECT_EQ(4, ud->getIntegerForKey("k", 4));
    ud->setIntegerForKey("k", 5);
    ud->flush();

    // A corrupt store starts empty instead of failing.
    fs::create_directories(_tmp / "writable");
    std::ofstream(_tmp / "writable/UserDefaults.plist", std::ios::trunc) << "<plist><dict><key>k";
    ud = restart();
    EXPECT_EQ(6, ud->getIntegerForKey("k", 6));
    setLogForwarder(nullptr, nullptr);

    auto has = [&](const std::string& text) {
        for (const auto& l : lines) {
            if (l.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has("can not read xml file"));
    EXPECT_TRUE(has("read root node error"));
    EXPECT_TRUE(has("UserDefaults.plist"));
}

// A write the program is killed in the middle of (kill -9, the out-of-memory
// killer, a second Ctrl-C) may leave its hidden temporary beside the file:
// ".<file>.kiln-" and six letters or digits. The next load of the store, or
// the next write of that file, removes it, whatever it holds, with a line
// saying so. Nothing else in the folder is touched: not the game's own files
// whatever their names (those of earlier versions' temporaries included), not
// another file's temporaries, not links or folders, and not a write still
// under way in another program (it holds its temporary locked).
TEST_F(UserDefaultTest, TemporariesOfCutFlushesGoAtTheNextLoadOrFlush) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("last", "saved");
    ud->flush();
    const fs::path folder = _tmp / "writable";
    const std::string store = test::readFileBytes(folder / "UserDefaults.plist");
    ASSERT_GT(store.size(), 100u);
    const std::string levels = (folder / "levels.plist").string();
    ASSERT_TRUE(FileUtils::getInstance()->writeToFile({{"level", Value(1)}}, levels));
    const std::string levelsText = test::readFileBytes(levels);
    UserDefault::destroyInstance();

    // Who removes each file: no one (a game's own), the store's next load, or
    // the next write of levels.plist.
    enum Remover { Kept, StoreLoad, LevelsWrite };
    const struct {
        const char* name;
        std::string body;
        Remover removedBy;
    } files[] = {
        // The game's own, some named as earlier versions named temporaries.
        {"UserDefaults.plist.tmp-backup", store, Kept},
        {"UserDefaults.plist.tmp-slot01", store, Kept},
        {"UserDefaults.plist.tmp-Ab3xYz", store.substr(0, 20), Kept},
        {"levels.plist.tmp-old001", levelsText, Kept},
        {"levels.plist.tmp-marker", "", Kept},
        {"notes.txt", "notes", Kept},
        {"UserDefaults.plist.bak", store, Kept},
        // Near the engine's own names, but not them.
        {"UserDefaults.plist.kiln-Ab3xYz", "", Kept},
        {".UserDefaults.plist.kiln-Ab3xY", "", Kept},
        {".UserDefaults.plist.kiln-Ab3xYz7", "", Kept},
        {".UserDefaults.plist.kiln-ab_de1", "", Kept},
        {".UserDefaults.plist.tmp-Ab3xYz", "", Kept},
        {".UserDefaults.plist.kiln-", "", Kept},
        {".Other.plist.kiln-Ab3xYz", store.substr(0, 50), Kept},
        // Left by cut writes of the engine.
        {".UserDefaults.plist.kiln-Ab3xYz", "", StoreLoad},
        {".UserDefaults.plist.kiln-k9QwE2", store.substr(0, 20), StoreLoad},
        {".UserDefaults.plist.kiln-0Zz000", store, StoreLoad},
        {".UserDefaults.plist.kiln-Bin001", "\x89PNG\r\n\x1a\n", StoreLoad},
        {".levels.plist.kiln-Lv0001", "", LevelsWrite},
        {".levels.plist.kiln-Lv0002", levelsText.substr(0, 70), LevelsWrite},
    };
    for (const auto& f : files) {
        std::ofstream(folder / f.name, std::ios::binary) << f.body;
    }
    const fs::path dir = folder / ".UserDefaults.plist.kiln-Dir001";
    const fs::path link = folder / ".UserDefaults.plist.kiln-Link01";
    const fs::path fifo = folder / ".levels.plist.kiln-Fifo01";
    fs::create_directory(dir);
    fs::create_symlink(folder / "notes.txt", link);
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // Another program's flush, under way.
    const fs::path inFlight = folder / ".UserDefaults.plist.kiln-Flight";
    std::ofstream(inFlight, std::ios::binary) << store.substr(0, 60);
    const int held = ::open(inFlight.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    auto expectRemovedBy = [&](const LogCapture& log, int done) {
        int removed = 0;
        for (const auto& f : files) {
            const bool gone = f.removedBy != Kept && f.removedBy <= done;
            EXPECT_EQ(gone, !fs::exists(folder / f.name)) << f.name;
            if (!gone) {
                EXPECT_EQ(f.body, test::readFileBytes(folder / f.name)) << f.name;
            }
            if (f.removedBy == done) {
                EXPECT_EQ(1, log.count("removed " + (folder / f.name).string() + ", left by a write")) << f.name;
                ++removed;
            }
        }
        EXPECT_EQ(removed, log.count("removed "));
        EXPECT_TRUE(fs::is_directory(dir));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::file_type::fifo, fs::symlink_status(fifo).type());
        EXPECT_TRUE(fs::exists(inFlight));
    };
    {
        SCOPED_TRACE("the store's load");
        LogCapture log;
        ud = restart();
        EXPECT_EQ("saved", ud->getStringForKey("last"));
        expectRemovedBy(log, StoreLoad);
    }
    {
        SCOPED_TRACE("a write of levels.plist");
        LogCapture log;
        EXPECT_TRUE(FileUtils::getInstance()->writeToFile({{"level", Value(2)}}, levels));
        expectRemovedBy(log, LevelsWrite);
    }

    // Cut short while this store was loaded (another program writing the
    // same folder was killed), or done since: the next flush takes them.
    LogCapture log;
    std::ofstream(folder / ".UserDefaults.plist.kiln-Later1", std::ios::binary) << store.substr(0, 30);
    ::close(held);
    ud->setStringForKey("last", "again");
    ud->flush();
    EXPECT_FALSE(fs::exists(folder / ".UserDefaults.plist.kiln-Later1"));
    EXPECT_FALSE(fs::exists(inFlight));
    EXPECT_EQ(2, log.count("removed "));
    EXPECT_EQ(2u, log.size());
    for (const auto& f : files) {
        if (f.removedBy == Kept) {
            EXPECT_EQ(f.body, test::readFileBytes(folder / f.name)) << f.name;
        }
    }
    EXPECT_EQ("again", restart()->getStringForKey("last"));
}

// Two copies of the game loading and flushing one store at once: every flush
// lands, neither takes the other's write under way for a cut one (nothing is
// logged), and a reader always finds a whole store.
TEST_F(UserDefaultTest, TwoCopiesFlushingOneStoreLeaveEachOthersWritesAlone) {
    const struct {
        const char* name;
        bool unnamed;
    } ways[] = {
        {"unnamed temporaries", true},
        {"named temporaries", false},
    };
    const fs::path storePath = _tmp / "writable/UserDefaults.plist";
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        AtomicFile::setUnnamedTemporariesForTests(way.unnamed);
        UserDefault::getInstance()->setIntegerForKey("copies", 2);
        UserDefault::destroyInstance();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        pid_t copies[2];
        for (int copy = 0; copy < 2; ++copy) {
            copies[copy] = ::fork();
            if (copies[copy] == 0) {
                // Any line is a fault: a failed write or a removal.
                int lines = 0;
                setLogForwarder([](const char*, void* count) { ++*static_cast<int*>(count); }, &lines);
                const std::string key = "copy" + std::to_string(copy);
                for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
                    UserDefault* ud = UserDefault::getInstance();
                    ud->setIntegerForKey(key.c_str(), round);
                    ud->flush();
                    UserDefault::destroyInstance();
                }
                ::_exit(std::min(lines, 100));
            }
            ASSERT_GT(copies[copy], 0);
        }
        int reads = 0;
        int torn = 0;
        while (std::chrono::steady_clock::now() < end) {
            const std::string text = test::readFileBytes(storePath);
            Value root;
            if (!PropertyList::parse(text.data(), text.size(), &root, "the store") ||
                root.getType() != Value::Type::MAP) {
                ++torn;
            }
            ++reads;
        }
        for (pid_t copy : copies) {
            int status = 0;
            ASSERT_EQ(copy, ::waitpid(copy, &status, 0));
            EXPECT_TRUE(WIFEXITED(status));
            EXPECT_EQ(0, WEXITSTATUS(status)) << "log lines in a copy";
        }
        EXPECT_GT(reads, 0);
        EXPECT_EQ(0, torn);
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(_tmp / "writable")) {
            beside.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(std::vector<std::string>{"UserDefaults.plist"}, beside);
        UserDefault* ud = UserDefault::getInstance();
        EXPECT_GT(ud->getIntegerForKey("copy0") + ud->getIntegerForKey("copy1"), 0);
        UserDefault::destroyInstance();
    }
}

} // namespace
} // namespace kiln
