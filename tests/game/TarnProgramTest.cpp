/*
 * Checks the built tarn client from outside by running it as a child process against a throwaway
 * game folder and reading back what it leaves on disk. tarnProgram finds the executable next to
 * the test binary, and each test skips when it is missing. runTarn and runTarnFrom start a
 * headless run of two fixed-step frames with a given resource root and writable folder. The Lua
 * entry scripts written into the resource root report their findings by writing text files into
 * the writable folder, which the tests then compare byte for byte.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "GameTestFolder.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

// The client program of the same build folder (app/tarn beside tests/), or
// "" when it has not been built.
std::string tarnProgram() {
    char self[PATH_MAX];
    // readlink does not add a terminating zero, so one byte is kept free for the '\0' written
    // below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    // A failed or empty read is treated like a missing build, so the calling test skips instead of
    // failing.
    if (n <= 0) {
        return "";
    }
    self[n] = '\0';
    // The program is looked for two levels above the test executable. For a binary at
    // build/tests/x this gives build/app/tarn.
    std::filesystem::path program = std::filesystem::path(self).parent_path().parent_path() / "app" / "tarn";
    return std::filesystem::exists(program) ? program.string() : "";
}

// A missing or unreadable file gives "", so an expectation fails on a wrong value instead of
// throwing.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs tarn headless for two fixed-step frames; answers its exit status.
int runTarn(const std::string& program, const std::string& resources, const std::string& writable,
            const std::string& extra = "") {
    // Paths are wrapped in single quotes so spaces survive the shell. `extra` is appended as it
    // is, so callers quote their own arguments, as the screenshot test does. All output is
    // discarded.
    std::string command = "'" + program + "' --frames 2 --fixed-dt 0.016 --resource-root '" + resources +
                          "' --writable-path '" + writable + "' " + extra + " > /dev/null 2>&1";
    int status = std::system(command.c_str());
    // A run killed by a signal reports -1, which can never equal the expected 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TarnProgramTest, RunsTheGameWhenTheResourceRootHoldsOne) {
    std::string program = tarnProgram();
    if (program.empty()) {
        GTEST_SKIP() << "tarn is not built in this folder";
    }
    test::GameTestFolder folder;
    // The default entry script records the Lua types of three globals, which shows that the game
    // bindings were registered before the script ran.
    test::GameTestFolder::write(folder.resources + "src/main.lua", R"(
        local out = io.open(')" + folder.writable + R"(ran.txt', 'w')
        out:write(type(AesHelper), ' ', type(VelkNetDataSend), ' ', type(createDownloadDir))
        out:close())");
    // A second script, reached only through --entry, overwrites the same file with "other", so the
    // second check can tell which script ran.
    test::GameTestFolder::write(folder.resources + "src/other.lua", R"(
        io.open(')" + folder.writable + R"(ran.txt', 'w'):write('other'))");

    EXPECT_EQ(runTarn(program, folder.resources, folder.writable), 0);
    EXPECT_EQ(readFile(folder.writable + "ran.txt"), "table table function");

    EXPECT_EQ(runTarn(program, folder.resources, folder.writable, "--entry src/other.lua"), 0);
    EXPECT_EQ(readFile(folder.writable + "ran.txt"), "other");
}

TEST(TarnProgramTest, ShowsTheBuiltinSceneWithoutAGame) {
    std::string program = tarnProgram();
    if (program.empty()) {
        GTEST_SKIP() << "tarn is not built in this folder";
    }
    test::GameTestFolder folder;
    // The screenshot goes to the folder root, outside both game folders. With no main.lua written,
    // the run must still exit 0 and draw something.
    std::string shot = folder.root + "/shot.png";
    EXPECT_EQ(runTarn(program, folder.resources, folder.writable, "--screenshot '" + shot + "'"), 0);
    EXPECT_TRUE(test::GameTestFolder::exists(shot));
    // The absence of ran.txt shows that no game script ran.
    EXPECT_FALSE(test::GameTestFolder::exists(folder.writable + "ran.txt"));
}

// Runs tarn as runTarn does, started from `folder`.
int runTarnFrom(const std::string& folder, const std::string& program, const std::string& resources,
                const std::string& writable) {
    // Identical to runTarn except that the shell first changes into `folder`, so relative names
    // would resolve against a different working folder each time.
    std::string command = "cd '" + folder + "' && '" + program + "' --frames 2 --fixed-dt 0.016 --resource-root '" +
                          resources + "' --writable-path '" + writable + "' > /dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A map of one tile whose tileset image is `image`, as a map editor writes it.
std::string tmxWithImage(const std::string& image) {
    // An 8x8 single-tile map in which only the tileset image name varies, so a refused image can
    // only be caused by that name.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.2\" tiledversion=\"1.3.2\" orientation=\"orthogonal\" renderorder=\"right-down\" "
           "width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\" infinite=\"0\" nextlayerid=\"2\" "
           "nextobjectid=\"1\">\n"
           " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"1\" columns=\"1\">\n"
           "  <image source=\"" + image + "\" width=\"8\" height=\"8\"/>\n"
           " </tileset>\n"
           " <layer id=\"1\" name=\"ground\" width=\"1\" height=\"1\">\n"
           "  <data encoding=\"csv\">\n1\n</data>\n"
           " </layer>\n"
           "</map>\n";
}

// A bitmap font of one letter whose page is `image`.
std::string fntWithPage(const std::string& image) {
    // A single page holds the glyph for 'A' (id 65). The page file name is the only thing the
    // cases change.
    return "info face=\"T\" size=8 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
           "padding=0,0,0,0 spacing=1,1\n"
           "common lineHeight=8 base=7 scaleW=8 scaleH=8 pages=1 packed=0\n"
           "page id=0 file=\"" + image + "\"\n"
           "chars count=1\n"
           "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n";
}

// A sprite sheet of one frame whose texture is `image`.
std::string sheetWithTexture(const std::string& image) {
    using namespace test::plist;
    // The texture file name sits in the sheet's metadata and is the only value that differs
    // between cases.
    return test::plistDocument(
        key("frames") +
        dict(key("a.png") + dict(key("frame") + str("{{0,0},{8,8}}") + key("offset") + str("{0,0}") +
                                 key("rotated") + boolean(false) + key("sourceColorRect") + str("{{0,0},{8,8}}") +
                                 key("sourceSize") + str("{8,8}"))) +
        key("metadata") + dict(key("format") + integer(2) + key("textureFileName") + str(image)));
}

// The game's resource files name their images, and the game loads them, the
// same way wherever tarn was started: from "/", from the resource root or
// from an unrelated folder. Names that leave the resource root and the
// writable folder, by "..", as absolute names, through a link or as a file
// found only relative to the working folder, load nothing.
TEST(TarnProgramTest, ResourceNamesStayInsideTheGamesFoldersWhereverItStarts) {
    std::string program = tarnProgram();
    if (program.empty()) {
        GTEST_SKIP() << "tarn is not built in this folder";
    }
    test::GameTestFolder folder;
    const std::string res = folder.resources;
    const std::string outside = folder.root + "/outside/";
    const std::string elsewhere = folder.root + "/elsewhere/";
    for (const std::string& image : {res + "img/font-in.png", res + "img/tiles-in.png", res + "img/sheet-in.png",
                                     outside + "font-abs.png", outside + "tiles-climb.png", outside + "linked.png",
                                     outside + "sheet-abs.png", elsewhere + "secret/font-cwd.png",
                                     elsewhere + "secret/tiles-cwd.png", elsewhere + "secret/sheet-cwd.png",
                                     folder.writable + "sheet-saved.png"}) {
        // Every image is really written to disk, so a "refused" answer comes from the name check
        // and not from a missing file.
        std::filesystem::create_directories(std::filesystem::path(image).parent_path());
        ASSERT_TRUE(test::writePng(image, 8, 8));
    }
    // One link inside the resource root points outside it and must be refused. The other points
    // back inside and must load.
    std::filesystem::create_symlink(outside + "linked.png", res + "img/tiles-link-out.png");
    std::filesystem::create_symlink(res + "img/tiles-in.png", res + "img/tiles-link-in.png");

    struct Case {
        const char* reader;  // font, map or sheet
        std::string file;    // in the resource root
        std::string image;   // as the file names it
        // Either "loaded" or "refused", in the form the Lua script writes it.
        const char* answer;
    };
    const Case cases[] = {
        {"font", "fonts/in.fnt", "../img/font-in.png", "loaded"},
        {"font", "fonts/cwd.fnt", "../secret/font-cwd.png", "refused"},
        {"font", "fonts/abs.fnt", outside + "font-abs.png", "refused"},
        {"map", "maps/in.tmx", "../img/tiles-in.png", "loaded"},
        {"map", "maps/climb.tmx", "../../outside/tiles-climb.png", "refused"},
        {"map", "maps/cwd.tmx", "../secret/tiles-cwd.png", "refused"},
        {"map", "maps/link-out.tmx", "../img/tiles-link-out.png", "refused"},
        {"map", "maps/link-in.tmx", "../img/tiles-link-in.png", "loaded"},
        {"sheet", "sheets/in.plist", "../img/sheet-in.png", "loaded"},
        {"sheet", "sheets/cwd.plist", "../secret/sheet-cwd.png", "refused"},
        {"sheet", "sheets/abs.plist", outside + "sheet-abs.png", "refused"},
        {"sheet", "sheets/saved.plist", folder.writable + "sheet-saved.png", "loaded"},
    };
    std::string script = "local cases = {\n";
    std::string expected;
    for (const Case& c : cases) {
        // The reader name selects which file format carries the image name.
        const std::string text = std::string(c.reader) == "font"  ? fntWithPage(c.image)
                                 : std::string(c.reader) == "map" ? tmxWithImage(c.image)
                                                                  : sheetWithTexture(c.image);
        test::GameTestFolder::write(res + c.file, text);
        // The script searches the texture cache for the bare file name only. Each image name is
        // unique, so a match identifies a single case.
        const std::string image = std::filesystem::path(c.image).filename().string();
        script += "  {'" + std::string(c.reader) + "', '" + c.file + "', '" + image + "'},\n";
        // Lines are built in the same "file answer\n" form and order that the script writes, so
        // one string comparison checks every case.
        expected += c.file + " " + c.answer + "\n";
    }
    // The script loads each file through the engine's own reader. It then looks for the image name
    // in the cache description as a plain substring, because the fourth argument of find turns off
    // Lua patterns. Earlier loads stay cached, but the unique names keep them from matching later
    // cases.
    script += "}\n"
              "local cache = cc.Director:getInstance():getTextureCache()\n"
              "local out = io.open('" + folder.writable + "answers.txt', 'w')\n"
              "for _, c in ipairs(cases) do\n"
              "  if c[1] == 'font' then cc.Label:createWithBMFont(c[2], 'A')\n"
              "  elseif c[1] == 'map' then cc.TMXTiledMap:create(c[2])\n"
              "  else cc.SpriteFrameCache:getInstance():addSpriteFrames(c[2]) end\n"
              "  local loaded = cache:getCachedTextureInfo():find(c[3], 1, true)\n"
              "  out:write(c[2], loaded and ' loaded' or ' refused', '\\n')\n"
              "end\n"
              "out:close()\n";
    test::GameTestFolder::write(res + "src/main.lua", script);

    // The same resource root and the same expected answers are used for every starting folder, so
    // any dependence on the working folder shows up as a difference.
    for (const std::string& start : {std::string("/"), res, elsewhere}) {
        SCOPED_TRACE("started from " + start);
        // The previous run's answers are deleted so that a run which writes nothing cannot pass on
        // stale output.
        std::filesystem::remove(folder.writable + "answers.txt");
        EXPECT_EQ(runTarnFrom(start, program, res, folder.writable), 0);
        EXPECT_EQ(readFile(folder.writable + "answers.txt"), expected);
    }
}

} // namespace
} // namespace kiln
