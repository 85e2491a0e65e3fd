// The fast class tables on bare states: tolua++ variables after
// keepToluaIndex, class records of object boxes that follow a type moving
// down the class tree, and the type checks that read them.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "core/AutoreleasePool.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaClassTables.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln {
namespace {

int s_counter = 0;

int getCounter(lua_State* L) {
    lua_pushnumber(L, s_counter);
    return 1;
}

// tolua++ hands a variable's setter the object and the value.
int setCounter(lua_State* L) {
    s_counter = static_cast<int>(lua_tonumber(L, 2));
    return 0;
}

// "Is the object at 1 a cc.Node?" and "a cc.Sprite?", through the frame's
// class check and checked cast, as the generated bindings read self.
int isNode(lua_State* L) {
    static const bind::ClassKey key{"cc.Node"};
    lua_pushboolean(L, bind::self<Node>(L, key) != nullptr);
    return 1;
}

int isSprite(lua_State* L) {
    static const bind::ClassKey key{"cc.Sprite"};
    lua_pushboolean(L, bind::self<Sprite>(L, key) != nullptr);
    return 1;
}

class LuaClassTablesTest : public ::testing::Test {
protected:
    void SetUp() override { L = openState(); }

    static lua_State* openState() {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        toluafix_open(L);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        tolua_open(L);
        tolua_module(L, "cc", 0);
        tolua_beginmodule(L, "cc");
        static const luaL_Reg ref[] = {{nullptr, nullptr}};
        static const luaL_Reg node[] = {{"isNode", isNode}, {"isSprite", isSprite}, {nullptr, nullptr}};
        bind::registerClass(L, "Ref", "cc.Ref", "", ref, typeid(Ref).name());
        bind::registerClass(L, "Node", "cc.Node", "cc.Ref", node, typeid(Node).name());
        tolua_endmodule(L);
        lua_settop(L, 0);
        return L;
    }
    void TearDown() override {
        lua_close(L);
        g_luaType.erase(typeid(Node).name());
        g_luaType.erase(typeid(Sprite).name());
        g_luaType.erase(typeid(Ref).name());
        luaTypesChanged();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    std::string eval(const std::string& code) {
        if (luaL_dostring(L, code.c_str()) != 0) {
            std::string message = std::string("error: ") + lua_tostring(L, -1);
            lua_settop(L, 0);
            return message;
        }
        std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
        lua_settop(L, 0);
        return out;
    }

    void pushAs(Ref* object, const char* type, const char* global) {
        toluafix_pushusertype_ccobject(L, static_cast<int>(object->_ID), &object->_luaID, object, type);
        lua_setglobal(L, global);
    }

    lua_State* L = nullptr;
};

TEST_F(LuaClassTablesTest, VariablesWorkOnceTheClassKeepsToluasLookup) {
    Node* node = Node::create();
    pushAs(node, "cc.Node", "node");
    // A variable added to a class table: its objects read it through
    // tolua++'s own lookup, which keepToluaIndex gives back.
    bind::keepToluaIndex(L, "cc.Node");
    luaL_getmetatable(L, "cc.Node");
    tolua_variable(L, "counter", getCounter, setCounter);
    lua_settop(L, 0);
    s_counter = 4;
    EXPECT_EQ(eval("return tostring(node.counter)"), "4");
    EXPECT_EQ(eval("node.counter = 9 return tostring(node.counter)"), "9");
    EXPECT_EQ(s_counter, 9);
    // Methods and peers still work on it.
    EXPECT_EQ(eval("return tostring(node:isNode())"), "true");
    EXPECT_EQ(eval("node.mine = 'x' return node.mine"), "x");
}

TEST_F(LuaClassTablesTest, BoxesFollowTheirObjectDownTheClassTree) {
    // A sprite first pushed while only cc.Node is registered is a cc.Node;
    // once cc.Sprite exists, pushing it again moves the same userdata down,
    // and the class check of its box follows.
    Sprite* sprite = Sprite::create();
    pushAs(sprite, "cc.Node", "first");
    EXPECT_EQ(eval("return tostring(first:isSprite())"), "false");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    static const luaL_Reg none[] = {{nullptr, nullptr}};
    bind::registerClass(L, "Sprite", "cc.Sprite", "cc.Node", none, typeid(Sprite).name());
    tolua_endmodule(L);
    lua_settop(L, 0);
    pushAs(sprite, "cc.Sprite", "again");
    EXPECT_EQ(eval("return tostring(rawequal(first, again))"), "true");
    EXPECT_EQ(eval("return tolua.type(first)"), "cc.Sprite");
    EXPECT_EQ(eval("return tostring(first:isSprite())"), "true");
    EXPECT_EQ(eval("return tostring(first:isNode())"), "true");
}

TEST_F(LuaClassTablesTest, ACastDownTheTreeMovesTheRecordAndTheObjectIsStillChecked) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    static const luaL_Reg none[] = {{nullptr, nullptr}};
    bind::registerClass(L, "Sprite", "cc.Sprite", "cc.Node", none, typeid(Sprite).name());
    tolua_endmodule(L);
    lua_settop(L, 0);
    Node* node = Node::create();
    pushAs(node, "cc.Node", "node");
    // tolua.cast relabels the same userdata as a sprite; the Lua type check
    // follows the label, the checked cast still sees a plain node.
    EXPECT_EQ(eval("local s = tolua.cast(node, 'cc.Sprite') return tostring(rawequal(s, node))"), "true");
    EXPECT_EQ(eval("return tolua.type(node)"), "cc.Sprite");
    EXPECT_EQ(eval("return tostring(node:isNode())"), "true");
    EXPECT_EQ(eval("return tostring(node:isSprite())"), "false");
}

} // namespace
} // namespace kiln

namespace kiln {
namespace {

// A game that restarts its script host pushes objects that outlived the old
// state (singletons, retained nodes) into the new one: their removal must
// still reach the new state's userdata.
TEST_F(LuaClassTablesTest, AnObjectFromAnEarlierStateIsRecordedAndCutInTheNewOne) {
    Node* node = Node::create();
    node->retain();
    pushAs(node, "cc.Node", "n");
    const int id = node->_luaID;
    ASSERT_NE(id, 0);
    lua_close(L);
    L = openState();

    pushAs(node, "cc.Node", "n");
    EXPECT_EQ(node->_luaID, id);
    EXPECT_EQ(eval("local r = debug.getregistry() return tostring(r.toluafix_refid_type_mapping[" +
                   std::to_string(id) + "])"),
              "cc.Node");
    EXPECT_EQ(eval("return tostring(n:isNode())"), "true");
    // Pushed again: one box, recorded once.
    pushAs(node, "cc.Node", "again");
    EXPECT_EQ(eval("return tostring(rawequal(n, again))"), "true");

    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, id), 0);
    EXPECT_EQ(eval("return tostring(n:isNode())"), "false");
    node->release();
}

} // namespace
} // namespace kiln
