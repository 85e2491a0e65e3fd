// The node loader's module on a bare Lua state: the studio entry point
// registers "cc.CSLoader" with createTimeline added by hand, and the binary
// load logs the name a script passed before loading, whether or not it loads.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "editor-support/studio-files/node/CSLoader.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "support/LogCapture.h"

namespace kiln {
namespace {

std::string eval(lua_State* L, const std::string& code) {
    if (luaL_dostring(L, code.c_str()) != 0) {
        std::string message = std::string("error: ") + lua_tostring(L, -1);
        lua_settop(L, 0);
        return message;
    }
    std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
    lua_settop(L, 0);
    return result;
}

class LuaCSLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        toluafix_open(L);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        register_all_kiln(L);
        lua_settop(L, 0);
    }
    void TearDown() override {
        lua_close(L);
        CSLoader::destroyInstance();
    }
    lua_State* L = nullptr;
};

TEST_F(LuaCSLoaderTest, TheStudioEntryPointAddsTheLoaderAndItsTimelineEntry) {
    // The generated module alone has no createTimeline.
    EXPECT_EQ(register_all_kiln_csloader(L), 1);
    EXPECT_EQ(eval(L, "return tostring(cc.CSLoader.createTimeline)"), "nil");
    EXPECT_EQ(register_all_kiln_csloader_manual(L), 0);
    EXPECT_EQ(eval(L, "return type(cc.CSLoader.createTimeline)"), "function");
    EXPECT_EQ(g_typeCast["CSLoader"], "cc.CSLoader");
    EXPECT_EQ(g_luaType[typeid(CSLoader).name()], "cc.CSLoader");

    lua_State* fresh = luaL_newstate();
    luaL_openlibs(fresh);
    toluafix_open(fresh);
    lua_pushvalue(fresh, LUA_GLOBALSINDEX);
    register_all_kiln(fresh);
    lua_settop(fresh, 0);
    EXPECT_EQ(register_kilnstudio_module(fresh), 1);
    EXPECT_EQ(eval(fresh, "return type(cc.CSLoader.createTimeline) .. type(cc.CSLoader.createNode)"),
              "functionfunction");
    lua_close(fresh);
}

TEST_F(LuaCSLoaderTest, TheBinaryLoadLogsTheNameBeforeLoading) {
    register_kilnstudio_module(L);
    test::LogCapture logs;
    EXPECT_EQ(eval(L, "return tostring(cc.CSLoader:getInstance():createNodeWithFlatBuffersFile('gone/none.csb'))"),
              "nil");
    EXPECT_EQ(logs.count("----createNode---------gone/none.csb--"), 1);
    // A name that does not convert raises and logs nothing.
    test::LogCapture refused;
    EXPECT_NE(eval(L, "return cc.CSLoader:getInstance():createNodeWithFlatBuffersFile({})")
                  .find("invalid arguments in function 'lua_kiln_csloader_CSLoader_createNodeWithFlatBuffersFile'"),
              std::string::npos);
    EXPECT_EQ(refused.count("----createNode"), 0);
}

} // namespace
} // namespace kiln
