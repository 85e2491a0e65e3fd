// The experimental module's hand-written getTileGIDAt, on a state where a
// "ccexp.TMXLayer" class table stands in for the generated module.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "scripting/lua-bindings/manual/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"
#include "support/DirectorTestEnv.h"
#include "tilemaps/FastTMXTiledMap.h"

namespace kiln {
namespace {

// An empty method list, so `registerClass` creates the `ccexp.TMXLayer` class table with no
// methods of its own, and `getTileGIDAt` can come only from the manual additions.
const luaL_Reg kNone[] = {{nullptr, nullptr}};

TEST(LuaExperimentalManualTest, GetTileGIDAtAnswersTheGidAndSignedFlags) {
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

    // The state starts with no `ccexp` table, so the first call to the manual additions finds
    // nothing to attach to and answers 0.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    EXPECT_EQ(register_all_kiln_experimental_manual(L), 0) << "nothing to add to yet";
    // `tolua_module` and `tolua_beginmodule` register into the table on top of the stack, so the
    // globals table goes there and `ccexp` becomes a global.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_open(L);
    tolua_module(L, "ccexp", 0);
    tolua_beginmodule(L, "ccexp");
    // The class is registered under the experimental layer's typeid name, so that `pushObject`
    // further down can tie the C++ pointer to this class table.
    bind::registerClass(L, "TMXLayer", "ccexp.TMXLayer", "", kNone, typeid(experimental::TMXLayer).name());
    tolua_endmodule(L);
    // The stack is emptied before the second call to the additions.
    lua_settop(L, 0);
    // This time `ccexp.TMXLayer` exists, so the call installs `getTileGIDAt` on it.
    register_all_kiln_experimental_manual(L);

    bind::pushObject<experimental::TMXLayer>(L, "ccexp.TMXLayer", layer);
    lua_setglobal(L, "layer");
    // The second argument (0, 123 or absent) makes no difference to the answers. The `gsub` strips
    // the "chunk:line: " position prefix, so the error text can be compared exactly.
    const char* script =
        "local g1, f1 = layer:getTileGIDAt({x = 0, y = 0}, 0)\n"
        "local g2, f2 = layer:getTileGIDAt({x = 1, y = 0}, 123)\n"
        "local g3, f3 = layer:getTileGIDAt({x = 2, y = 0})\n"
        "local ok, err = pcall(function() return layer:getTileGIDAt({}, 1, 2) end)\n"
        "return table.concat({g1, f1, g2, f2, g3, f3}, ' ') .. '|' .. err:gsub('^[^\\n]-:%d+: ', '')";
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    // The flags come back as a signed value: 1073741829 splits into gid 5 and flags 1073741824,
    // and 2147483654 splits into gid 6 and flags -2147483648. The error counts the three arguments
    // after self.
    EXPECT_STREQ(lua_tostring(L, -1),
                 "5 1073741824 6 -2147483648 7 0|ccexp.TMXLayer:getTileGIDAt has wrong number of arguments: 3, "
                 "was expecting 1 \n");
    lua_close(L);
}

}  // namespace
}  // namespace kiln
