/*
 * Checks how the config parser reads config.json from the test folder. It covers the init_cfg keys
 * with their defaults and type rules, the simulator screen list, which folder's copy wins, and
 * what happens on missing or malformed text. Each case writes the file, then purges both the file
 * utilities' cache and the parser, so that the next getInstance parses the new text instead of the
 * previous case's. SetUp and TearDown also purge the parser, so no test starts from a config that
 * another test parsed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestFolder.h"
#include "platform/FileUtils.h"
#include "support/LuaTestState.h"
#include "tarn/ConfigParser.h"

namespace kiln {
namespace {

class ConfigParserTest : public ::testing::Test {
protected:
    // Purging on both ends matters because getInstance reads the file only once and then keeps
    // answering from what it parsed.
    void SetUp() override { ConfigParser::purge(); }
    void TearDown() override { ConfigParser::purge(); }

    // A member, so each test gets a fresh temporary folder and fresh file utilities, with the
    // resource root as the only search path and the writable folder as the writable path.
    test::GameTestFolder folder;
};

// One row of the table: a config text and every value the parser must answer for it. The defaults
// seen in most rows are 960x640, the name Tarn, src/main.lua, landscape, ports 6010 and 6020, and
// not topmost.
struct ConfigCase {
    const char* name;
    const char* json;
    Size size;
    const char* viewName;
    const char* entry;
    bool landscape;
    int consolePort;
    int uploadPort;
    bool windowTop;
};

TEST_F(ConfigParserTest, ReadsTheKeysOfInitCfgWithTheirRules) {
    // With landscape left at its default, width 640 and height 1136 come back as 1136 by 640. A
    // lone width or a negative width leaves the whole 960x640 default, not one changed side.
    const ConfigCase cases[] = {
        {"no keys", "{}", Size(960, 640), "Tarn", "src/main.lua", true, 6010, 6020, false},
        {"all keys",
         R"({"init_cfg":{"width":1024,"height":768,"name":"Game","isLandscape":true,"entry":"src/boot.lua",
             "consolePort":8000,"uploadPort":9000,"isWindowTop":true}})",
         Size(1024, 768), "Game", "src/boot.lua", true, 8000, 9000, true},
        {"portrait size is exchanged", R"({"init_cfg":{"width":640,"height":1136}})", Size(1136, 640), "Tarn",
         "src/main.lua", true, 6010, 6020, false},
        {"only width keeps the default", R"({"init_cfg":{"width":640}})", Size(960, 640), "Tarn", "src/main.lua",
         true, 6010, 6020, false},
        {"negative size is absent", R"({"init_cfg":{"width":-5,"height":100}})", Size(960, 640), "Tarn",
         "src/main.lua", true, 6010, 6020, false},
        {"ports below 1 take their defaults", R"({"init_cfg":{"consolePort":0,"uploadPort":-5}})", Size(960, 640),
         "Tarn", "src/main.lua", true, 6010, 6020, false},
        {"negative console port", R"({"init_cfg":{"consolePort":-5}})", Size(960, 640), "Tarn", "src/main.lua",
         true, 6010, 6020, false},
        {"portrait flag", R"({"init_cfg":{"isLandscape":false}})", Size(960, 640), "Tarn", "src/main.lua", false,
         6010, 6020, false},
        {"keys of the wrong type are ignored",
         R"({"init_cfg":{"isLandscape":"false","name":7,"entry":false,"consolePort":"80","isWindowTop":1}})",
         Size(960, 640), "Tarn", "src/main.lua", true, 6010, 6020, false},
        {"init_cfg that is not an object", R"({"init_cfg":[1,2]})", Size(960, 640), "Tarn", "src/main.lua", true,
         6010, 6020, false},
        {"root that is not an object", "[1,2,3]", Size(960, 640), "Tarn", "src/main.lua", true, 6010, 6020, false},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The write is followed by both purges. If either one were left out, the case could still
        // see the previous row's text.
        test::GameTestFolder::write(folder.resources + "config.json", c.json);
        FileUtils::getInstance()->purgeCachedEntries();
        ConfigParser::purge();
        ConfigParser* config = ConfigParser::getInstance();
        EXPECT_EQ(config->getInitViewSize(), c.size);
        EXPECT_EQ(config->getInitViewName(), c.viewName);
        EXPECT_EQ(config->getEntryFile(), c.entry);
        EXPECT_EQ(config->isLanscape(), c.landscape);
        EXPECT_EQ(config->getConsolePort(), c.consolePort);
        EXPECT_EQ(config->getUploadPort(), c.uploadPort);
        EXPECT_EQ(config->isWindowTop(), c.windowTop);
    }
}

// Of the five elements, only A and C have a title and numeric sizes. The one without a title, the
// one with a text width and the bare number are dropped, and the list is not rejected.
TEST_F(ConfigParserTest, SimulatorSizesSkipIncompleteElements) {
    test::GameTestFolder::write(folder.resources + "config.json", R"({"simulator_screen_size":[
        {"title":"A","width":480,"height":320},
        {"width":1,"height":2},
        {"title":"B","width":"wide","height":2},
        7,
        {"title":"C","width":1136,"height":640}]})");
    const auto& sizes = ConfigParser::getInstance()->getScreenSizes();
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].title, "A");
    EXPECT_EQ(sizes[0].width, 480);
    EXPECT_EQ(sizes[0].height, 320);
    EXPECT_EQ(sizes[1].title, "C");
    EXPECT_EQ(sizes[1].width, 1136);
}

// The same file sits in both folders. The writable copy is the one read, and the search paths are
// compared before and after to show that the read leaves them as they were.
TEST_F(ConfigParserTest, WritableFolderWinsAndSearchPathsAreRestored) {
    test::GameTestFolder::write(folder.resources + "config.json", R"({"init_cfg":{"name":"Bundle"}})");
    test::GameTestFolder::write(folder.writable + "config.json", R"({"init_cfg":{"name":"Saved"}})");
    std::vector<std::string> before = FileUtils::getInstance()->getSearchPaths();
    EXPECT_EQ(ConfigParser::getInstance()->getInitViewName(), "Saved");
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), before);

    // Read once: a later change of the file is not seen until purge.
    test::GameTestFolder::write(folder.writable + "config.json", R"({"init_cfg":{"name":"Later"}})");
    EXPECT_EQ(ConfigParser::getInstance()->getInitViewName(), "Saved");
}

// Missing and empty files fall back to the defaults silently. Text that is present but is not JSON
// also falls back, and it logs a line containing read json file.
TEST_F(ConfigParserTest, MalformedOrMissingFileKeepsDefaults) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        bool logs;
    };
    const Case cases[] = {
        {"no file", nullptr, false},
        {"empty file", "", false},
        {"truncated", R"({"init_cfg":{"width":100,)", true},
        {"not json", "width = 100", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so the no-file row still holds when it runs after rows that wrote a file.
        std::filesystem::remove(folder.resources + "config.json");
        if (c.text) {
            test::GameTestFolder::write(folder.resources + "config.json", c.text);
        }
        FileUtils::getInstance()->purgeCachedEntries();
        ConfigParser::purge();
        // The capture starts before getInstance, so the log lines written during parsing land in
        // it.
        test::LogCapture capture;
        ConfigParser* config = ConfigParser::getInstance();
        EXPECT_EQ(config->getInitViewSize(), Size(960, 640));
        EXPECT_EQ(config->getEntryFile(), "src/main.lua");
        EXPECT_TRUE(config->isLanscape());
        bool logged = false;
        for (const std::string& line : capture.lines()) {
            logged = logged || line.find("read json file") != std::string::npos;
        }
        EXPECT_EQ(logged, c.logs);
    }
}

} // namespace
} // namespace kiln
