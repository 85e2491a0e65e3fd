// tolua.cast as the deprecated interface replaces it: an object is answered
// under a type it is; a raw pointer (light userdata) is never given a type.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "core/AutoreleasePool.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "support/LogCapture.h"

namespace kiln {
namespace {

class LuaDeprecatedCastTest : public ::testing::Test {
protected:
    void SetUp() override {
        stack = LuaStack::create();
        stack->retain();
        L = stack->getLuaState();
    }
    void TearDown() override {
        stack->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // tolua.cast(value at the top, typeName): its Lua type name, or "nil".
    std::string castTop(const char* typeName) {
        lua_getglobal(L, "tolua");
        lua_getfield(L, -1, "cast");
        lua_pushvalue(L, -3);
        lua_pushstring(L, typeName);
        EXPECT_EQ(0, lua_pcall(L, 2, 1, 0)) << lua_tostring(L, -1);
        std::string answer = lua_isnil(L, -1) ? "nil" : tolua_typename(L, -1);
        lua_settop(L, 0);
        return answer;
    }

    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaDeprecatedCastTest, RawPointersAreRefusedWhatEverTheyPointAt) {
    Node* node = Node::create();

    object_to_luaval<Node>(L, "cc.Node", node);
    EXPECT_EQ("cc.Node", castTop("CCNode")) << "an object casts to a type it is";

    for (const char* target : {"cc.Node", "CCNode", "cc.Sprite", "CCArray"}) {
        test::LogCapture log;
        lua_pushlightuserdata(L, node);
        EXPECT_EQ("nil", castTop(target)) << target;
        EXPECT_TRUE(log.contains("tolua.cast: refusing a raw pointer")) << target;
    }
}

} // namespace
} // namespace kiln
