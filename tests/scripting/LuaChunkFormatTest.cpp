#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "core/AutoreleasePool.h"
#include "scripting/lua-bindings/manual/host/LuaChunkFormat.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"

namespace kiln {
namespace {

class LuaChunkFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        LuaChunkFormat::install(L);
    }
    void TearDown() override { lua_close(L); }

    std::string compile(const char* source, bool strip = false) {
        EXPECT_EQ(0, luaL_loadstring(L, source));
        std::string out;
        EXPECT_TRUE(LuaChunkFormat::dumpToString(L, strip, &out));
        lua_pop(L, 1);
        return out;
    }

    // Loads under `name`; answers the status and leaves the error text in *message.
    int load(const std::string& chunk, const char* name, std::string* message = nullptr) {
        int status = LuaChunkFormat::load(L, chunk.data(), chunk.size(), name);
        if (status != 0 && message) {
            *message = lua_tostring(L, -1);
        }
        lua_pop(L, 1);
        return status;
    }

    lua_State* L = nullptr;
};

TEST_F(LuaChunkFormatTest, DumpWritesThePortableHeaderAndRunsAgain) {
    std::string chunk = compile("local t = {} for i = 1, 5 do t[i] = i * 2 end "
                                "local function f(x) return x .. '!' end return t[5] + #f('ab'), nil, true");
    unsigned char header[LuaChunkFormat::kHeaderSize];
    LuaChunkFormat::header(header);
    ASSERT_GE(chunk.size(), sizeof(header));
    EXPECT_EQ(0, std::memcmp(chunk.data(), header, sizeof(header)));
    EXPECT_EQ(0x04, static_cast<unsigned char>(chunk[8]));
    // The source name is never written.
    EXPECT_EQ(std::string(4, '\0'), chunk.substr(12, 4));

    ASSERT_EQ(0, LuaChunkFormat::load(L, chunk.data(), chunk.size(), "=test"));
    ASSERT_EQ(0, lua_pcall(L, 0, 3, 0));
    EXPECT_EQ(13, lua_tointeger(L, -3));
    EXPECT_TRUE(lua_isnil(L, -2));
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);

    ASSERT_EQ(0, LuaChunkFormat::load(L, chunk.data(), chunk.size(), "=test"));
    lua_Debug ar;
    lua_getinfo(L, ">S", &ar);
    EXPECT_STREQ("=?", ar.source);
}

TEST_F(LuaChunkFormatTest, StripDropsDebugCounts) {
    std::string full = compile("local a = 1 local b = 2 return a + b");
    std::string stripped = compile("local a = 1 local b = 2 return a + b", true);
    EXPECT_LT(stripped.size(), full.size());
    // The three debug counts close the record.
    EXPECT_EQ(std::string(12, '\0'), stripped.substr(stripped.size() - 12));
    ASSERT_EQ(0, LuaChunkFormat::load(L, stripped.data(), stripped.size(), "=s"));
    ASSERT_EQ(0, lua_pcall(L, 0, 1, 0));
    EXPECT_EQ(3, lua_tointeger(L, -1));
}

TEST_F(LuaChunkFormatTest, MalformedChunksFailWithTheirReason) {
    std::string good = compile("return 'constant', 1.5");
    std::string badSizeT = good;
    badSizeT[8] = 0x08;
    std::string badVersion = good;
    badVersion[4] = 0x52;
    // The first constant's type byte sits right after the code.
    std::string badConstant = good;
    uint32_t codeCount = static_cast<unsigned char>(good[12 + 4 + 8 + 4]);
    size_t constants = 12 + 4 + 8 + 4 + 4 + codeCount * 4;
    ASSERT_EQ(2, static_cast<unsigned char>(good[constants]));  // two constants
    ASSERT_EQ(4, static_cast<unsigned char>(good[constants + 4]));
    badConstant[constants + 4] = 2;
    std::string negative = good;
    negative[12 + 4] = '\xff';
    negative[12 + 4 + 3] = '\xff';

    struct Case { std::string chunk; const char* name; const char* message; };
    const Case cases[] = {
        {badSizeT, "@main.luac", "main.luac: bad header in precompiled chunk"},
        {badVersion, "=main", "main: bad header in precompiled chunk"},
        {badConstant, "chunk", "chunk: bad constant in precompiled chunk"},
        {negative, "@x", "x: bad integer in precompiled chunk"},
        {good.substr(0, 6), "@x", "x: unexpected end in precompiled chunk"},
        {good, "\x1bwhatever", nullptr},
    };
    for (const Case& c : cases) {
        std::string message;
        int status = load(c.chunk, c.name, &message);
        if (c.message) {
            EXPECT_EQ(LUA_ERRSYNTAX, status) << c.message;
            EXPECT_EQ(c.message, message);
        } else {
            EXPECT_EQ(0, status);
        }
    }
    // Every cut after the header ends early.
    for (size_t cut = 12; cut < good.size(); ++cut) {
        std::string message;
        ASSERT_EQ(LUA_ERRSYNTAX, load(good.substr(0, cut), "=c", &message)) << cut;
        EXPECT_EQ("c: unexpected end in precompiled chunk", message) << cut;
    }
    std::string binaryName = "\x1b" "abc";
    std::string message;
    load(badSizeT, binaryName.c_str(), &message);
    EXPECT_EQ("binary string: bad header in precompiled chunk", message);
}

TEST_F(LuaChunkFormatTest, NativeLayoutChunksAreRefused) {
    ASSERT_EQ(0, luaL_loadstring(L, "return 1"));
    std::string native;
    lua_dump(L, [](lua_State*, const void* p, size_t n, void* ud) {
        static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
        return 0;
    }, &native);
    lua_pop(L, 1);
    std::string message;
    EXPECT_EQ(LUA_ERRSYNTAX, load(native, "=n", &message));
    EXPECT_EQ("n: bad header in precompiled chunk", message);
}

TEST_F(LuaChunkFormatTest, ScriptsDumpAndLoadThePortableLayout) {
    const char* script =
        "local f = function(a, b) return a * b end "
        "local s = string.dump(f) "
        "assert(s:byte(9) == 4, 'portable size_t') "
        "local g = assert(loadstring(s)) "
        "local pieces, i = {s:sub(1, 10), s:sub(11)}, 0 "
        "local h = assert(load(function() i = i + 1 return pieces[i] end)) "
        "local bad, err = loadstring('\\27Lua\\82') "
        "return g(6, 7) + h(1, 1), bad == nil and err";
    ASSERT_EQ(0, luaL_loadstring(L, script));
    ASSERT_EQ(0, lua_pcall(L, 0, 2, 0)) << lua_tostring(L, -1);
    EXPECT_EQ(43, lua_tointeger(L, -2));
    std::string err = lua_tostring(L, -1);
    EXPECT_NE(std::string::npos, err.find("in precompiled chunk")) << err;
}

// A chunk of `levels` functions, each holding the next one.
std::string nestedChunk(int levels) {
    auto int32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    unsigned char header[LuaChunkFormat::kHeaderSize];
    LuaChunkFormat::header(header);
    std::string chunk(reinterpret_cast<char*>(header), sizeof(header));
    std::string tail;
    for (int i = 0; i < levels; ++i) {
        // source, lines, upvalues/params/vararg/stack, no code, no constants, one or no nested
        chunk += int32(0) + int32(0) + int32(0) + std::string("\0\0\2\2", 4) + int32(0) + int32(0) +
                 int32(i + 1 < levels ? 1 : 0);
        tail += int32(0) + int32(0) + int32(0);
    }
    return chunk + tail;
}

TEST_F(LuaChunkFormatTest, NestingDeeperThanTheLimitFails) {
    std::string message;
    EXPECT_EQ(LUA_ERRSYNTAX, load(nestedChunk(201), "=deep", &message));
    EXPECT_EQ("deep: code too deep in precompiled chunk", message);
    // Within the limit the converter gets through, and the VM judges the code itself.
    message.clear();
    load(nestedChunk(200), "=deep", &message);
    EXPECT_EQ(std::string::npos, message.find("too deep"));
}

// A one-function chunk: its code, one string constant, one local name and one
// upvalue name (each text with its trailing NUL; empty means size 0).
std::string flatChunk(const std::vector<uint32_t>& code, const std::string& constant, const std::string& local,
                      const std::string& upvalue) {
    auto int32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto text = [&](const std::string& t) { return t.empty() ? int32(0) : int32(uint32_t(t.size() + 1)) + t + '\0'; };
    unsigned char header[LuaChunkFormat::kHeaderSize];
    LuaChunkFormat::header(header);
    std::string chunk(reinterpret_cast<char*>(header), sizeof(header));
    chunk += int32(0) + int32(0) + int32(0) + std::string("\1\0\2\4", 4);  // one upvalue
    chunk += int32(uint32_t(code.size()));
    for (uint32_t op : code) {
        chunk += int32(op);
    }
    chunk += int32(1) + std::string(1, '\4') + text(constant);
    chunk += int32(0);                                    // no nested functions
    chunk += int32(0);                                    // no line numbers
    chunk += int32(1) + text(local) + int32(0) + int32(1);  // one local
    chunk += int32(1) + text(upvalue);                    // one upvalue name
    return chunk;
}

// NEWTABLE A B C: B and C are the sizes in the VM's floating point byte form.
uint32_t newTable(uint32_t b, uint32_t c) { return 10u | (b << 23) | (c << 14); }
constexpr uint32_t kReturn = 30u | (1u << 23);

// Strings of size 0 read as null strings in the VM (a crash where it names
// them); NEWTABLE sizes up to 2^62 allocate before a step runs. Both are
// refused by the converter; the same chunk with sane values loads.
TEST_F(LuaChunkFormatTest, EmptyNamesAndHugeTablesAreRefused) {
    struct Case {
        const char* name;
        std::string chunk;
        const char* message;  // null: loads
    } cases[] = {
        {"sane", flatChunk({newTable(8, 8), kReturn}, "k", "x", "u"), nullptr},
        {"empty local name", flatChunk({kReturn}, "k", "", "u"), "c: bad string in precompiled chunk"},
        {"empty upvalue name", flatChunk({kReturn}, "k", "x", ""), "c: bad string in precompiled chunk"},
        {"empty string constant", flatChunk({kReturn}, "", "x", "u"), "c: bad string in precompiled chunk"},
        {"array part of 2^62", flatChunk({newTable(0x1FF, 0), kReturn}, "k", "x", "u"),
         "c: table too large in precompiled chunk"},
        {"hash part of 3 * 2^32", flatChunk({newTable(0, 0xFC), kReturn}, "k", "x", "u"),
         "c: table too large in precompiled chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        const int status = load(c.chunk, "=c", &message);
        if (c.message) {
            EXPECT_EQ(LUA_ERRSYNTAX, status);
            EXPECT_EQ(c.message, message);
        } else {
            EXPECT_EQ(0, status) << message;
        }
    }
}

// The lines the comparison script prints through the engine.
std::vector<std::string>& engineLines() {
    static std::vector<std::string> lines;
    return lines;
}

// The chunk loaders of the engine's script state (load, loadstring,
// loadfile, dofile and require's file loader) answer good and bad input
// exactly as lua5.1's do: the same script, run by both, prints the same
// lines.
TEST(LuaChunkLoadersTest, TheyAnswerAsLua51sDo) {
#ifndef KILN_LUA51_PROGRAM
    GTEST_SKIP() << "lua5.1 is not installed (tools/install-deps.sh installs it)";
#else
    char pattern[] = "/tmp/kiln-loaders-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string script = std::string(KILN_TEST_SOURCE_DIR) + "/chunk-loaders/loaders.lua";

    std::vector<std::string> expected;
    {
        const std::string command =
            std::string(KILN_LUA51_PROGRAM) + " -e \"dir = [[" + dir + "]] write = print\" " + script + " 2>&1";
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), out)) > 0) {
            text.append(buffer, n);
        }
        ASSERT_EQ(pclose(out), 0) << text;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            expected.push_back(text.substr(start, end - start));
        }
    }
    // The script's lines hold values that span lines (messages with a
    // traceback-like tab): compared joined, as printed.
    engineLines().clear();
    LuaStack* stack = LuaStack::create();
    ASSERT_NE(stack, nullptr);
    lua_State* L = stack->getLuaState();
    lua_pushstring(L, dir.c_str());
    lua_setglobal(L, "dir");
    lua_pushcfunction(L, [](lua_State* s) {
        engineLines().push_back(luaL_checkstring(s, 1));
        return 0;
    });
    lua_setglobal(L, "write");
    if (luaL_loadfile(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    std::string engineText;
    for (const std::string& line : engineLines()) {
        engineText += line + "\n";
    }
    std::vector<std::string> got;
    size_t start = 0;
    for (size_t end; (end = engineText.find('\n', start)) != std::string::npos; start = end + 1) {
        got.push_back(engineText.substr(start, end - start));
    }
    EXPECT_GT(expected.size(), 50u);
    for (size_t i = 0; i < expected.size() || i < got.size(); ++i) {
        EXPECT_EQ(i < got.size() ? got[i] : "(no line)", i < expected.size() ? expected[i] : "(no line)")
            << "line " << i + 1;
    }
    std::filesystem::remove_all(dir);
#endif
}

} // namespace
} // namespace kiln
