// The asset-updater module on a bare Lua state: its five classes land in
// "cc" after the core module, the listener class answers no name of its own
// until the hand-written additions run, and those add only their two names.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "scripting/lua-bindings/manual/extension/LuaAssetsManagerManual.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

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

TEST(LuaAssetsManagerModule, ClassesFirstThenTheHandWrittenNames) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    register_all_kiln(L);
    register_all_kiln_assetsmanager(L);
    lua_settop(L, 0);

    const std::string names = R"(
        local out = {}
        for _, t in ipairs({"AssetsManagerEx", "EventListenerAssetsManagerEx", "AssetsManager", "Manifest",
                            "EventAssetsManagerEx"}) do
            out[#out + 1] = t .. "=" .. type(cc[t])
        end
        out[#out + 1] = "create=" .. type(rawget(cc.EventListenerAssetsManagerEx, "create"))
        out[#out + 1] = "setDelegate=" .. type(rawget(cc.AssetsManager, "setDelegate"))
        return table.concat(out, " "))";
    EXPECT_EQ(eval(L, names),
              "AssetsManagerEx=table EventListenerAssetsManagerEx=table AssetsManager=table Manifest=table "
              "EventAssetsManagerEx=table create=nil setDelegate=nil");

    register_all_kiln_extension_manual(L);
    lua_settop(L, 0);
    EXPECT_EQ(eval(L, names),
              "AssetsManagerEx=table EventListenerAssetsManagerEx=table AssetsManager=table Manifest=table "
              "EventAssetsManagerEx=table create=function setDelegate=function");
    // The generated create of the package updater stays (the additions replace nothing).
    EXPECT_EQ(eval(L, "return type(rawget(cc.AssetsManager, 'create')) .. ' ' .. "
                      "type(rawget(cc.AssetsManagerEx, 'create'))"),
              "function function");
    lua_close(L);
}

} // namespace
} // namespace kiln
