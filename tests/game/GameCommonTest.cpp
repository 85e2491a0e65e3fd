/*
 * Tests the shared game helpers. It covers number and string formatting, the check that drops
 * downloaded resources once the bundle's version code catches up, bundle.json keys seen through
 * the C and Lua APIs, and the download-folder functions that scripts call. The fixture deletes the
 * user-default singletons and their plist around each test, so stored version codes never carry
 * between cases. The script subclass also installs the Lua engine and registers the utility
 * functions before any script runs. All paths live in the fixture's fresh temporary folder, whose
 * writable folder holds tmpdir.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "GameTestFolder.h"
#include "core/ScriptEngineManager.h"
#include "platform/ClassMethodRegistry.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "platform/UserDefaultStore.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "support/LuaTestState.h"
#include "tarn/common/BundleInfo.h"
#include "tarn/common/FileServer.h"
#include "tarn/common/GameCommon.h"
#include "tarn/common/ScriptUtilityFunctions.h"
#include "tarn/platform/CommonApiForC.h"
#include "tarn/platform/CommonApiForLua.h"

namespace kiln {
namespace {

class GameCommonTest : public ::testing::Test {
protected:
    void SetUp() override { resetStores(); }
    void TearDown() override {
        resetStores();
        // BundleInfo is destroyed only at teardown, so values that one test set on it never reach
        // the next.
        BundleInfo::destroyInstance();
    }
    // Starts every case from an empty store.
    void resetStores() {
        // Both singletons are destroyed and the plist is removed, so the next getInstance starts
        // with no stored keys.
        UserDefault::destroyInstance();
        UserDefaultStore::destroyInstance();
        std::filesystem::remove(folder.writable + "UserDefaults.plist");
    }

    test::GameTestFolder folder;
};

// Only values above zero get a plus sign; 0 and negatives print unchanged. The int limits show the
// full range is written, including -2147483648.
TEST_F(GameCommonTest, StringFromNumSignsOnlyPositiveNumbers) {
    struct Case {
        int number;
        bool sign;
        const char* text;
    } cases[] = {{7, true, "+7"}, {0, true, "0"}, {-3, true, "-3"}, {7, false, "7"},
                 {2147483647, true, "+2147483647"}, {-2147483647 - 1, true, "-2147483648"}};
    for (const Case& c : cases) {
        EXPECT_EQ(StringFromNum(c.number, c.sign), c.text) << c.number;
    }
}

// Replacement resumes after the inserted text, so a replacement that contains the searched text is
// not scanned again: aaa with a to aa gives six a's. An empty search text leaves the text
// unchanged, and an empty replacement deletes.
TEST_F(GameCommonTest, ReplaceAllGoesOnAfterTheInsertedText) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    } cases[] = {{"a\\b\\c", "\\", "/", "a/b/c"},
                 {"aaa", "a", "aa", "aaaaaa"},
                 {"abc", "", "x", "abc"},
                 {"xyx", "x", "", "y"}};
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(replaceAll(text, c.from, c.to), c.result) << c.text;
    }
}

// tmpdir survives only while the stored code is above the bundle's. Stored 5 against bundle 3
// keeps it; 5 against 5, or 2 against 7, removes it and stores the bundle's code. Text without
// digits counts as 0. With no bundle key, the folder stays and the stored value is left as it was,
// even when nothing was stored.
TEST_F(GameCommonTest, CheckApkResKeepsDownloadsOnlyWhileTheyAreNewer) {
    struct Case {
        const char* name;
        const char* stored;  // null: never stored
        int bundle;          // negative: key missing from the bundle
        bool folderStays;
        const char* storedAfter;
    } cases[] = {
        {"first start", nullptr, 1, false, "1"},
        {"downloads newer", "5", 3, true, "5"},
        {"same code", "5", 5, false, "5"},
        {"bundle newer", "2", 7, false, "7"},
        {"text without digits counts as 0", "abc", 0, false, "0"},
        {"no bundle key is 0", "5", -1, true, "5"},
        {"no key, no stored code", nullptr, -1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, because CheckApkRes writes the stored code and a leftover code would
        // change the next row.
        resetStores();
        if (c.stored) {
            UserDefault::getInstance()->setStringForKey("current-version-code", c.stored);
        }
        if (c.bundle >= 0) {
            BundleInfo::getInstance()->setValue("ResourcesVersionCode", Value(c.bundle));
        } else {
            BundleInfo::getInstance()->removeValue("ResourcesVersionCode");
        }
        // The marker is rewritten for each row, so a row that removed tmpdir does not leave the
        // next row with nothing to keep or remove.
        test::GameTestFolder::write(folder.writable + "tmpdir/res/a.png", "png");
        // True in every row; the outcome of a row shows only in the folder and the stored key.
        EXPECT_TRUE(GameCommon::CheckApkRes());
        EXPECT_EQ(test::GameTestFolder::exists(folder.writable + "tmpdir/res/a.png"), c.folderStays);
        EXPECT_EQ(UserDefault::getInstance()->getStringForKey("current-version-code"), c.storedAfter);
    }
}

TEST_F(GameCommonTest, BundleKeysComeFromBundleJson) {
    test::GameTestFolder::write(folder.resources + "bundle.json",
                                R"({"CFBundleVersion":"2.4.1","ResourcesVersionCode":12})");
    EXPECT_EQ(CommonApiForC::getResourceVersionCode(), 12);
    EXPECT_EQ(CommonApiForLua::getCurVersion(), "2.4.1");

    // Destroying BundleInfo and purging the file cache makes the next call read bundle.json again.
    // With broken JSON, the calls answer 0 and an empty version.
    BundleInfo::destroyInstance();
    test::GameTestFolder::write(folder.resources + "bundle.json", "{broken");
    FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_EQ(CommonApiForC::getResourceVersionCode(), 0);
    EXPECT_EQ(CommonApiForLua::getCurVersion(), "");
}

// Adds a live Lua engine to the store reset. TearDown first checks that the stack is empty, which
// catches a binding that leaves values behind, then drops the engine and the method registry
// before the base cleanup.
class ScriptUtilityFunctionsTest : public GameCommonTest {
protected:
    void SetUp() override {
        GameCommonTest::SetUp();
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        register_assetsmanager_test_sample(L);
    }
    void TearDown() override {
        EXPECT_EQ(lua_gettop(L), 0);
        ScriptEngineManager::destroyInstance();
        ClassMethodRegistry::destroyInstance();
        GameCommonTest::TearDown();
    }
    // Numbers pass lua_isstring and come back as their text, which is why withArgument is compared
    // with 0. Other non-strings come back as their type name in angle brackets, such as <nil>.
    std::string global(const char* name) {
        lua_getglobal(L, name);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<" + std::string(luaL_typename(L, -1)) + ">";
        lua_pop(L, 1);
        return text;
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

// Both calls return the same tmpdir path, and the file written between them survives, so the
// second call does not recreate the folder empty. Called with an argument, the function returns no
// values, which select counts as 0.
TEST_F(ScriptUtilityFunctionsTest, CreateDownloadDirMakesAnOwnerOnlyFolderOnce) {
    test::runLua(L, R"(
        first = createDownloadDir()
        io.open(first .. "/keep.txt", "w"):close()
        second = createDownloadDir()
        withArgument = select('#', createDownloadDir(1)))");
    std::string path = folder.writable + "tmpdir";
    EXPECT_EQ(global("first"), path);
    EXPECT_EQ(global("second"), path);
    EXPECT_EQ(global("withArgument"), "0");
    EXPECT_TRUE(test::GameTestFolder::exists(path + "/keep.txt"));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // 0002 is the write bit for others.
    EXPECT_EQ(info.st_mode & 0002, 0u) << "others may not write into the folder";
}

// Rows try to leave the writable folder by .., by an absolute path, through a symlink and by a
// relative name, and one names the writable folder itself. All of these must delete nothing. Only
// tmpdir itself is removed, and a missing path raises no error.
TEST_F(ScriptUtilityFunctionsTest, DeleteDownloadDirRemovesOnlyInsideTheWritableFolder) {
    std::string outside = folder.root + "/outside/keep.txt";
    test::GameTestFolder::write(outside, "x");
    test::GameTestFolder::write(folder.writable + "tmpdir/a/b.txt", "x");
    test::GameTestFolder::write(folder.writable + "other.txt", "x");
    std::filesystem::create_directory_symlink(folder.root + "/outside", folder.writable + "link");

    struct Case {
        std::string path;
        bool removed;
    } cases[] = {
        {folder.writable + "tmpdir/../../outside", false},
        {folder.root + "/outside", false},
        {folder.writable + "link/keep.txt", false},
        {"outside", false},
        {folder.writable, false},
        {folder.writable + "tmpdir", true},
        {folder.writable + "missing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        lua_getglobal(L, "deleteDownloadDir");
        lua_pushstring(L, c.path.c_str());
        // pcall must return 0 for every row: refusing a path is silent, not a Lua error.
        ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0);
        // Checked after each row, so a row that deletes too much fails at once with its path in
        // the trace.
        EXPECT_TRUE(test::GameTestFolder::exists(outside));
        EXPECT_TRUE(test::GameTestFolder::exists(folder.writable + "other.txt"));
    }
    EXPECT_FALSE(test::GameTestFolder::exists(folder.writable + "tmpdir"));
    // Wrong argument counts do nothing.
    test::GameTestFolder::write(folder.writable + "tmpdir/c.txt", "x");
    // Zero arguments and two arguments both leave the new file in place.
    test::runLua(L, "deleteDownloadDir() deleteDownloadDir(createDownloadDir(), 1)");
    EXPECT_TRUE(test::GameTestFolder::exists(folder.writable + "tmpdir/c.txt"));
}

// A true second argument puts the path at the front of the search list, and false appends it. The
// absolute /etc/, the escaping ../escape/ and the one-argument call add nothing.
TEST_F(ScriptUtilityFunctionsTest, AddSearchPathAddsRelativePathsUnderTheWritePath) {
    FileUtils* fileUtils = FileUtils::getInstance();
    fileUtils->setSearchPaths({folder.resources});
    std::vector<std::string> expected = fileUtils->getSearchPaths();
    test::LogCapture capture;
    test::runLua(L, R"(
        addSearchPath("tmpdir/res/", true)
        addSearchPath("tmpdir/late/", false)
        addSearchPath("/etc/", true)
        addSearchPath("../escape/", true)
        addSearchPath("only one"))");
    std::string write = FileServer::getShareInstance()->getWritePath();
    EXPECT_EQ(write, folder.writable);
    expected.insert(expected.begin(), write + "tmpdir/res/");
    expected.push_back(write + "tmpdir/late/");
    EXPECT_EQ(fileUtils->getSearchPaths(), expected);
    ASSERT_GE(capture.lines().size(), 2u);
    // The first log line shows the write path and the argument exactly as the script passed it.
    EXPECT_EQ(capture.lines()[0].find("----writepath:" + write + "--argo:tmpdir/res/---"), 0u);
}

} // namespace
} // namespace kiln
