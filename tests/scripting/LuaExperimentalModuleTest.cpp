// The experimental module on bare Lua states and on the script engine: its
// classes land in the shared "ccexp" table after the core module, the short
// class names map to them, and the hand-written getTileGIDAt serves the
// generated layer class.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "core/ScriptEngineManager.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "support/DirectorTestEnv.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXLayer.h"
#include "tilemaps/TMXTiledMap.h"

namespace kiln {
namespace {

// A state with the core module and the experimental one, in the host's order.
class ModuleState {
public:
    ModuleState() : L(luaL_newstate()) {
        luaL_openlibs(L);
        toluafix_open(L);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        register_all_kiln(L);
        register_all_kiln_experimental(L);
        register_all_kiln_experimental_manual(L);
        lua_settop(L, 0);
    }
    ~ModuleState() { lua_close(L); }
    ModuleState(const ModuleState&) = delete;
    ModuleState& operator=(const ModuleState&) = delete;

    // Runs a chunk answering one string (or "error: ...").
    std::string eval(const std::string& code) {
        if (luaL_dostring(L, code.c_str()) != 0) {
            std::string message = std::string("error: ") + lua_tostring(L, -1);
            lua_settop(L, 0);
            return message;
        }
        std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
        lua_settop(L, 0);
        return result;
    }

    lua_State* L;
};

TEST(LuaExperimentalModuleTest, ShortNamesEndOnTheExperimentalClasses) {
    ModuleState state;
    struct Row {
        const char* typeidName;
        const char* className;
        const char* luaType;
    };
    const Row rows[] = {
        {typeid(experimental::TMXLayer).name(), "TMXLayer", "ccexp.TMXLayer"},
        {typeid(experimental::TMXTiledMap).name(), "TMXTiledMap", "ccexp.TMXTiledMap"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(g_luaType[row.typeidName], row.luaType) << row.className;
        EXPECT_EQ(g_typeCast[row.className], row.luaType) << row.className;
    }
    // The core classes of the same short names keep their own type names.
    EXPECT_EQ(g_luaType[typeid(TMXLayer).name()], "cc.TMXLayer");
    EXPECT_EQ(g_luaType[typeid(TMXTiledMap).name()], "cc.TMXTiledMap");
    EXPECT_EQ(state.eval("return tostring(ccexp.TMXLayer ~= cc.TMXLayer)"), "true");
}

TEST(LuaExperimentalModuleTest, TheTableIsSharedNotReplaced) {
    ModuleState state;
    lua_State* L = state.L;
    // Another module's class already in the table stays; registering again
    // reuses the table and leaves the stack as found.
    state.eval("ccexp.Later = 'kept'; tables = {ccexp, ccexp.TMXLayer}");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const int top = lua_gettop(L);
    EXPECT_EQ(register_all_kiln_experimental(L), 1);
    EXPECT_EQ(lua_gettop(L), top);
    lua_settop(L, 0);
    EXPECT_EQ(state.eval("return ccexp.Later"), "kept");
    EXPECT_EQ(state.eval("return tostring(tables[1] == ccexp and tables[2] == ccexp.TMXLayer)"), "true");
    EXPECT_EQ(state.eval("return type(ccexp.TMXLayer.getTileGIDAt)"), "function");
    EXPECT_EQ(register_all_kiln_experimental(nullptr), 0);
    EXPECT_EQ(register_all_kiln_experimental_manual(nullptr), 0);
}

TEST(LuaExperimentalModuleTest, AdditionsWaitForTheClassTable) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    EXPECT_EQ(register_all_kiln_experimental_manual(L), 0) << "nothing to add to yet";
    EXPECT_EQ(lua_gettop(L), 0);
    lua_getglobal(L, "ccexp");
    EXPECT_TRUE(lua_isnil(L, -1)) << "the additions make no table";
    lua_close(L);
}

TEST(LuaExperimentalModuleTest, GetTileGIDAtAnswersTheGidAndSignedFlags) {
    test::DirectorTestEnv env(false);
    // Cells: a vertical flip, a horizontal flip, a plain tile.
    auto* map = experimental::TMXTiledMap::createWithXML(
        "<map orientation=\"orthogonal\" width=\"3\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
        "<layer name=\"l\" width=\"3\" height=\"1\"><data encoding=\"csv\">1073741829,2147483654,7</data></layer>"
        "</map>",
        "");
    ASSERT_NE(map, nullptr);
    experimental::TMXLayer* layer = map->getLayer("l");
    ASSERT_NE(layer, nullptr);

    ModuleState state;
    lua_State* L = state.L;
    bind::pushObject<experimental::TMXLayer>(L, "ccexp.TMXLayer", layer);
    lua_setglobal(L, "layer");
    EXPECT_EQ(state.eval("local g1, f1 = layer:getTileGIDAt({x = 0, y = 0}, 0)\n"
                         "local g2, f2 = layer:getTileGIDAt({x = 1, y = 0}, 123)\n"
                         "local g3, f3 = layer:getTileGIDAt({x = 2, y = 0})\n"
                         "local ok, err = pcall(function() return layer:getTileGIDAt({}, 1, 2) end)\n"
                         "return table.concat({g1, f1, g2, f2, g3, f3}, ' ') .. '|' .. err:gsub('^[^\\n]-:%d+: ', '')"),
              "5 1073741824 6 -2147483648 7 0|ccexp.TMXLayer:getTileGIDAt has wrong number of arguments: 3, "
              "was expecting 1 \n");
}

TEST(LuaExperimentalModuleTest, TheScriptEngineRegistersTheModuleAfterTheCore) {
    ScriptEngineManager::getInstance()->removeScriptEngine();
    // Whatever earlier states wrote goes: only the engine's order decides.
    g_typeCast.erase("TMXLayer");
    g_typeCast.erase("TMXTiledMap");
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    EXPECT_EQ(g_typeCast["TMXLayer"], "ccexp.TMXLayer");
    EXPECT_EQ(g_typeCast["TMXTiledMap"], "ccexp.TMXTiledMap");
    ASSERT_EQ(luaL_dostring(L, "return type(ccexp.TMXTiledMap.createWithXML) .. type(ccexp.TMXLayer.getTileGIDAt)"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "functionfunction");
    lua_settop(L, 0);
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

} // namespace
} // namespace kiln
