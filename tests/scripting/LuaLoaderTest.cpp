/*
 * These tests check how `LuaEngine` loads scripts. `require` resolves module names along
 * `package.path` to `.lua` and `.luac` files under a temporary resource root. Scripts and whole
 * archives that begin with the sign are deciphered once a key and sign are set. Zip archives fill
 * `package.preload` through `luaLoadChunksFromZIP`. Each test gets a fresh temporary folder, a
 * freshly created `FileUtils` pointed at it, and the `LuaEngine` installed as the script engine.
 * `TearDown` checks that the test left the Lua stack empty, then tears the singletons down so the
 * next test starts clean.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <minizip/zip.h>
#include <zlib.h>

#include "core/AutoreleasePool.h"
#include "core/ScriptEngineManager.h"
#include "platform/FileUtils.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/xxtea.h"
#include "support/LuaTestState.h"

namespace fs = std::filesystem;

namespace kiln {
namespace {

// The key and sign are shared by `encipher` and `setXXTEAKeyAndSign`. `sizeof - 1` drops the
// terminating NUL, so the lengths cover only the text.
const char kKey[] = "2dxLua";
const char kSign[] = "XXTEA";

void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// The enciphered form is the sign followed by the `xxtea_encrypt` output. The caller owns that
// output buffer and frees it with `delete[]`.
std::string encipher(const std::string& plain) {
    uint32_t length = 0;
    unsigned char* bytes =
        xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()), static_cast<uint32_t>(plain.size()),
                      reinterpret_cast<const unsigned char*>(kKey), sizeof(kKey) - 1, &length);
    std::string cipher = std::string(kSign) + std::string(reinterpret_cast<char*>(bytes), length);
    delete[] bytes;
    return cipher;
}

// Writes a zip archive with minizip's writer; entries in the given order.
void writeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    // An `ASSERT` inside this void helper returns only from the helper. The calling test carries
    // on and fails at its later expectations.
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(nullptr, zip);
    for (const auto& entry : entries) {
        ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zip, entry.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                              Z_DEFLATED, Z_DEFAULT_COMPRESSION));
        // An empty entry gets no write call, so it is stored with zero length; the "empty" preload
        // case depends on this.
        if (!entry.second.empty()) {
            ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zip, entry.second.data(), static_cast<unsigned>(entry.second.size())));
        }
        ASSERT_EQ(ZIP_OK, zipCloseFileInZip(zip));
    }
    ASSERT_EQ(ZIP_OK, zipClose(zip, nullptr));
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A Lua engine reading scripts from a temporary resource folder.
class LuaLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `mkdtemp` replaces the `XXXXXX` in place, so `pattern` holds the created path
        // afterwards.
        char pattern[] = "/tmp/kiln-lualoader-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        tmp = pattern;
        root = tmp / "bundle";
        fs::create_directories(root);
        // The old instance is destroyed first, so the resource root goes into a fresh `FileUtils`
        // and not one configured by an earlier test.
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setResourceRoot(root.string());
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
    }
    void TearDown() override {
        // Every helper clears what it pushed, so anything left on the stack means a step leaked
        // values.
        EXPECT_EQ(0, lua_gettop(L));
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
        FileUtils::destroyInstance();
        fs::remove_all(tmp);
    }

    void script(const std::string& relative, const std::string& content) { writeFile(root / relative, content); }

    // require(name) in protected mode: its value as text, or "error: <message>".
    std::string require(const std::string& name) {
        // `require` runs under `pcall` (`pcall(require, name)` with two results), so a failing
        // module yields its message instead of unwinding the test. A non-string result becomes
        // "?".
        lua_getglobal(L, "pcall");
        lua_getglobal(L, "require");
        lua_pushstring(L, name.c_str());
        lua_call(L, 2, 2);
        std::string result = lua_toboolean(L, -2) ? std::string(lua_tostring(L, -1) ? lua_tostring(L, -1) : "?")
                                                  : std::string("error: ") + lua_tostring(L, -1);
        lua_pop(L, 2);
        return result;
    }

    void setPackagePath(const std::string& path) { test::runLua(L, "package.path = [[" + path + "]]"); }

    // Calls the archive loader with the given arguments; answers the Lua results.
    int loadZip(const char* name, bool* result) {
        // A null name pushes nothing, which exercises the loader's no-argument path.
        if (name) {
            lua_pushstring(L, name);
        }
        // `count` is the number of results the loader pushed; the boolean is read only when there
        // is exactly one.
        int count = stack->luaLoadChunksFromZIP(L);
        if (count == 1) {
            *result = lua_toboolean(L, -1) != 0;
        }
        lua_settop(L, 0);
        return count;
    }

    fs::path tmp;
    fs::path root;
    LuaEngine* engine = nullptr;
    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaLoaderTest, ModuleNamesMapToFilesAlongThePackagePath) {
    script("foo.lua", "return 'foo.lua'");
    script("m.luac", "return 'm.luac'");
    script("m.lua", "return 'm.lua'");
    script("a/lua/b.lua", "return 'a/lua/b.lua'");
    script("x.lua", "return 'x.lua'");
    script("app/scenes/Main.lua", "return 'Main'");
    script("lib/util.lua", "return 'lib util'");

    struct Case {
        const char* path;
        const char* module;
        const char* expected;
    };
    // A name ending in ".lua" names the file directly. "m" prefers `m.luac` over `m.lua`. Inner
    // dots become folders ("a.lua.b" loads `a/lua/b.lua`). "x.luac.y" loads `x.lua`. An empty path
    // still resolves "foo".
    const Case cases[] = {
        {"./?.lua", "foo.lua", "foo.lua"},
        {"./?.lua", "m", "m.luac"},
        {"./?.lua", "a.lua.b", "a/lua/b.lua"},
        {"./?.lua", "x.luac.y", "x.lua"},
        {"./?.lua", "app.scenes.Main", "Main"},
        {"?/init.lua;lib/?.lua", "util", "lib util"},
        {"", "foo", "foo.lua"},
    };
    for (const Case& c : cases) {
        setPackagePath(c.path);
        // Clearing `package.loaded` makes each case load anew, instead of returning the value
        // cached by an earlier case with the same module name.
        test::runLua(L, "package.loaded['" + std::string(c.module) + "'] = nil");
        EXPECT_EQ(c.expected, require(c.module)) << c.path << " " << c.module;
    }
    setPackagePath("./?.lua");
    // `find` equal to 0 checks that the result starts with the not-found message.
    EXPECT_EQ(0u, require("nothing.here").find("error: module 'nothing.here' not found"));
}

TEST_F(LuaLoaderTest, BrokenScriptsFailWithoutHarmingTheState) {
    test::LogCapture log;
    script("syntax.lua", "return (");
    script("runtime.lua", "error('raised at load')");
    // Keeping 13 bytes leaves the 5-byte sign plus 8 enciphered bytes, a cut-off cipher.
    // "short.lua" is shorter than the sign itself.
    script("damaged.lua", encipher("return 'secret'").substr(0, 13));
    script("short.lua", "XXT");
    script("secret.lua", encipher("return 'secret'"));
    setPackagePath("./?.lua");
    // The key is set after the files are written; only files that begin with the sign are
    // deciphered when loaded.
    stack->setXXTEAKeyAndSign(kKey, sizeof(kKey) - 1, kSign, sizeof(kSign) - 1);

    struct Case {
        const char* module;
        const char* expectedStart;
    };
    const Case cases[] = {
        {"syntax", "error: "},
        {"runtime", "error: "},
        {"damaged", "error: "},
        {"short", "error: "},
        {"secret", "secret"},
    };
    for (const Case& c : cases) {
        std::string result = require(c.module);
        EXPECT_EQ(0u, result.find(c.expectedStart)) << c.module << ": " << result;
        // A runtime error raised while the chunk runs must keep its own message in the text
        // `require` reports.
        if (std::string(c.module) == "runtime") {
            EXPECT_NE(std::string::npos, result.find("raised at load")) << result;
        }
    }
    // The state still runs scripts.
    EXPECT_EQ(5, engine->executeString("return 2 + 3"));

    // The executed entry file may be enciphered too.
    EXPECT_EQ(0, engine->executeScriptFile("damaged.lua"));
    script("main.lua", encipher("return 9"));
    EXPECT_EQ(9, engine->executeScriptFile("main.lua"));
}

TEST_F(LuaLoaderTest, ZipArchivesFillThePreloadTable) {
    writeZip(root / "scripts.zip", {{"app.init", "return 'zipped'"},
                                    {"app/init.lua", "return 'by path'"},
                                    {"broken", "return ("},
                                    {"empty", ""},
                                    {"secret", encipher("return 'inner secret'")}});
    stack->setXXTEAKeyAndSign(kKey, sizeof(kKey) - 1, kSign, sizeof(kSign) - 1);
    bool result = false;
    ASSERT_EQ(1, loadZip("scripts.zip", &result));
    EXPECT_TRUE(result);
    setPackagePath("./?.lua");
    EXPECT_EQ("zipped", require("app.init"));
    EXPECT_EQ("inner secret", require("secret"));
    // Entry names become preload keys verbatim, slash included. The syntax error and the empty
    // entry get no preload function.
    test::runLua(L, "assert(package.preload['app/init.lua'] and not package.preload['broken'] "
                    "and not package.preload['empty'])");

    // The whole archive may be enciphered.
    writeFile(root / "sealed.zip", encipher(readFile(root / "scripts.zip")));
    // Both tables are cleared so that `require` must use the entry from the sealed archive.
    test::runLua(L, "package.preload['app.init'] = nil package.loaded['app.init'] = nil");
    ASSERT_EQ(1, loadZip("sealed.zip", &result));
    EXPECT_TRUE(result);
    EXPECT_EQ("zipped", require("app.init"));
}

// Scripts reach the preloading as cc.LuaLoadChunksFromZIP once the game's
// start-up has added it.
TEST_F(LuaLoaderTest, ScriptsPreloadArchivesThroughTheCcFunction) {
    writeZip(root / "scripts.zip", {{"app.main", "return 'main'"}, {"app.util", "return 'util'"}});
    // `register_all_quick_manual` adds `cc.LuaLoadChunksFromZIP`.
    register_all_quick_manual(L);
    test::runLua(L, R"(
        assert(cc.LuaLoadChunksFromZIP('scripts.zip') == true)
        assert(package.preload['app.main'] and package.preload['app.util'])
        assert(require('app.util') == 'util')
        assert(cc.LuaLoadChunksFromZIP('missing.zip') == false)
        assert(cc.LuaLoadChunksFromZIP({}) == false, 'a name without a string form')
        assert(select('#', cc.LuaLoadChunksFromZIP()) == 0, 'no argument, no result')
    )");
    // The stack is emptied explicitly so the `TearDown` stack check holds.
    lua_settop(L, 0);
}

TEST_F(LuaLoaderTest, MissingOrCorruptArchivesAnswerFalse) {
    test::LogCapture log;
    std::string zip;
    {
        writeZip(root / "good.zip", {{"a", "return 1"}});
        zip = readFile(root / "good.zip");
    }
    std::string corrupt = zip;
    // Starting at 30 keeps the fixed-size local file header intact. Every third byte after it is
    // flipped, damaging the entry data and the central directory.
    for (size_t i = 30; i < corrupt.size(); i += 3) {
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    }
    // The zip signature opens this file, but nothing after it is an archive.
    writeFile(root / "garbage.zip", "PK\x03\x04 this is not an archive");
    writeFile(root / "corrupt.zip", corrupt);
    writeFile(root / "truncated.zip", zip.substr(0, zip.size() / 2));

    struct Case {
        const char* name;
        bool expected;
    };
    for (Case c : {Case{"missing.zip", false}, Case{"garbage.zip", false}, Case{"truncated.zip", false},
                   Case{"good.zip", true}}) {
        // The result starts opposite to the expectation, so a loader that never sets it fails the
        // check.
        bool result = !c.expected;
        EXPECT_EQ(1, loadZip(c.name, &result)) << c.name;
        EXPECT_EQ(c.expected, result) << c.name;
    }
    // A damaged archive may still open; whatever it answers, the state survives it.
    bool result = false;
    EXPECT_EQ(1, loadZip("corrupt.zip", &result));
    // With no argument the loader answers no results at all.
    EXPECT_EQ(0, loadZip(nullptr, &result));
    // A still-working state proves the damaged archives left it usable.
    EXPECT_EQ(3, engine->executeString("return 3"));
}

} // namespace
} // namespace kiln
