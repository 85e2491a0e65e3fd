#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Log.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
    EXPECT_EQ(std::string::npos, slurp(_xml).find("level"));
    EXPECT_FALSE(ud->getBoolForKey("sound", true));  // only "true" is true
    EXPECT_EQ(0.5, ud->getDoubleForKey("vol"));
    EXPECT_EQ("x", ud->getStringForKey("blank", "x"));  // no value: removed, default
    EXPECT_EQ(std::string::npos, slurp(_xml).find("blank"));

    // The migrated values are already on disk in the store.
    ud = restart();
    EXPECT_EQ(7, ud->getIntegerForKey("level", 0));
    EXPECT_FALSE(ud->getBoolForKey("sound", true));

    // Setting a key still in the old file drops the old value for good.
    ud->setStringForKey("name", "new");
    EXPECT_EQ(std::string::npos, slurp(_xml).find("hero"));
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

// A flush the program is killed in the middle of (kill -9, the out-of-memory
// killer, a second Ctrl-C) leaves its temporary beside the store; the next
// load, or the next flush, removes it. Nothing else in the folder is touched:
// not the game's own files whatever their names, not another file's
// temporaries, and not a flush still under way in another program (it holds
// its temporary locked).
TEST_F(UserDefaultTest, TemporariesOfCutFlushesGoAtTheNextLoadOrFlush) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("last", "saved");
    ud->flush();
    const fs::path folder = _tmp / "writable";
    const std::string store = slurp(folder / "UserDefaults.plist");
    ASSERT_GT(store.size(), 100u);
    UserDefault::destroyInstance();

    const struct {
        const char* name;
        std::string body;
        bool cut;
    } files[] = {
        {"UserDefaults.plist.tmp-Ab3xYz", "", true},
        {"UserDefaults.plist.tmp-k9QwE2", store.substr(0, 20), true},
        {"UserDefaults.plist.tmp-0Zz000", store.substr(0, 100), true},
        {"UserDefaults.plist.tmp-Whole1", store, true},
        {"mine.tmp-1", "mine", false},
        {"notes.txt", "notes", false},
        {"UserDefaults.plist.tmp-1", store.substr(0, 10), false},
        {"UserDefaults.plist.tmp-abcdefg", "", false},
        {"UserDefaults.plist.tmp-ab_def", "", false},
        {"UserDefaults.plist.tmp-Mine01", "my own notes", false},
        {"UserDefaults.plist.bak", store, false},
        {"Levels.plist.tmp-Ab3xYz", store.substr(0, 50), false},
    };
    for (const auto& f : files) {
        std::ofstream(folder / f.name, std::ios::binary) << f.body;
    }
    fs::create_directory(folder / "UserDefaults.plist.tmp-Dir001");
    fs::create_symlink(folder / "notes.txt", folder / "UserDefaults.plist.tmp-Link01");
    // Another program's flush, under way.
    const fs::path inFlight = folder / "UserDefaults.plist.tmp-Flight";
    std::ofstream(inFlight, std::ios::binary) << store.substr(0, 60);
    const int held = ::open(inFlight.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ud = restart();
    EXPECT_EQ("saved", ud->getStringForKey("last"));
    for (const auto& f : files) {
        EXPECT_EQ(!f.cut, fs::exists(folder / f.name)) << f.name;
        if (!f.cut) {
            EXPECT_EQ(f.body, slurp(folder / f.name)) << f.name;
        }
    }
    EXPECT_TRUE(fs::is_directory(folder / "UserDefaults.plist.tmp-Dir001"));
    EXPECT_TRUE(fs::is_symlink(folder / "UserDefaults.plist.tmp-Link01"));
    EXPECT_TRUE(fs::exists(inFlight));

    // Cut short while this store was loaded (another program writing the
    // same folder was killed), or done since: the next flush takes them.
    std::ofstream(folder / "UserDefaults.plist.tmp-Later1", std::ios::binary) << store.substr(0, 30);
    ::close(held);
    ud->setStringForKey("last", "again");
    ud->flush();
    EXPECT_FALSE(fs::exists(folder / "UserDefaults.plist.tmp-Later1"));
    EXPECT_FALSE(fs::exists(inFlight));
    EXPECT_TRUE(fs::exists(folder / "mine.tmp-1"));
    EXPECT_EQ("again", restart()->getStringForKey("last"));
}

} // namespace
} // namespace kiln
