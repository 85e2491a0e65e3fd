#include "support/LuaTestState.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

#include "core/Log.h"

namespace kiln::test {

void registerTestLuaTypes(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "cc.Ref");
    tolua_usertype(L, "cc.Node");
    tolua_usertype(L, "cc.Sprite");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    tolua_cclass(L, "Ref", "cc.Ref", "", nullptr);
    tolua_cclass(L, "Node", "cc.Node", "cc.Ref", nullptr);
    tolua_cclass(L, "Sprite", "cc.Sprite", "cc.Node", nullptr);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

void runLua(lua_State* L, const std::string& code) {
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        ADD_FAILURE() << "Lua error: " << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

} // namespace kiln::test
