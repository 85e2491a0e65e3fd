/*
 * Checks how the Lua host turns native objects into script values and back. SetUp declares tolua++
 * classes, then maps C++ types to Lua names with registerLuaType. The push functions use that map
 * to tag an object with its most derived registered type, or with the name passed in when the
 * object's type has no entry. Reading checks the value's Lua type, writes the pointer only on
 * success, and reads nil as null. Each test must leave the Lua stack empty; TearDown erases the
 * type entries by typeid name, drains the autorelease pool and destroys the engine.
 */
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "core/AutoreleasePool.h"
#include "core/Map.h"
#include "core/ScriptEngineManager.h"
#include "core/Vector.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "support/LuaTestState.h"

namespace kiln {
namespace {

// Stand-ins for bound classes: one registered as "cc.Sprite", one never registered.
class TestSprite : public Node {
public:
    TestSprite() { init(); }
};
// Never passed to registerLuaType, so pushes tag it with the caller's name and the vector and map
// conversions leave it out.
class UnboundNode : public Node {
public:
    UnboundNode() { init(); }
};
// A Ref that is not a Node, so reading its handle as "cc.Node" fails even though both are Refs.
class TestAction : public Ref {};
// A plain record pushed without script reference ids.
struct PlainRecord {
    int value = 0;
};

class LuaObjectConversionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        test::registerTestLuaTypes(L);
        // The usertypes are declared before tolua_cclass names them; "cc.Action" gets "cc.Ref" as
        // its base, while "cc.Record" gets an empty base and so stands outside the Ref hierarchy.
        tolua_usertype(L, "cc.Action");
        tolua_usertype(L, "cc.Record");
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "cc", 0);
        tolua_beginmodule(L, "cc");
        tolua_cclass(L, "Action", "cc.Action", "cc.Ref", nullptr);
        tolua_cclass(L, "Record", "cc.Record", "", nullptr);
        tolua_endmodule(L);
        tolua_endmodule(L);
        // Runs after the classes exist, since each entry points at a Lua class name declared
        // above.
        registerLuaType<TestSprite>("Sprite", "cc.Sprite");
        registerLuaType<Node>("Node", "cc.Node");
        registerLuaType<TestAction>("Action", "cc.Action");
    }
    void TearDown() override {
        // Every test must pop what it pushed; a leftover value fails here.
        EXPECT_EQ(0, lua_gettop(L));
        g_luaType.erase(typeid(TestSprite).name());
        g_luaType.erase(typeid(Node).name());
        g_luaType.erase(typeid(TestAction).name());
        // Clearing the pool releases autoreleased objects while the engine still exists.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Deletes the engine and its state; the next test builds a fresh one.
        ScriptEngineManager::destroyInstance();
    }

    // The tolua++ type name of the value on top (the value stays).
    std::string luaTypeOfTop() {
        tolua_typename(L, -1);
        // The name is copied into a std::string before lua_pop, because the pointer from
        // lua_tostring is not kept valid once the string leaves the stack.
        std::string name = lua_tostring(L, -1);
        lua_pop(L, 1);
        return name;
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaObjectConversionsTest, ObjectsPushUnderTheirMostDerivedRegisteredType) {
    // A null object is pushed as nil.
    object_to_luaval<Node>(L, "cc.Node", nullptr);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    struct Case {
        Node* node;
        const char* expected;
    };
    auto* sprite = new TestSprite();
    auto* unbound = new UnboundNode();
    // The sprite's type is registered, so it is tagged "cc.Sprite"; the unbound node has no entry
    // and keeps the "cc.Node" passed in.
    for (Case c : {Case{sprite, "cc.Sprite"}, Case{unbound, "cc.Node"}}) {
        object_to_luaval<Node>(L, "cc.Node", c.node);
        object_to_luaval<Node>(L, "cc.Node", c.node);
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << c.expected;  // one userdata per object
        // Pushing records the object's _ID in its _luaID.
        EXPECT_EQ(static_cast<int>(c.node->_ID), c.node->_luaID);
        EXPECT_EQ(c.expected, luaTypeOfTop());
        lua_pop(L, 2);
    }

    // A dead object's userdata holds null: reading it is refused (never a
    // dangling pointer), and noted for the binding frame to raise as gone.
    object_to_luaval<Node>(L, "cc.Node", sprite);
    // Held in a global so the userdata outlives the objects released below.
    lua_setglobal(L, "held");
    // Both were made with new and never retained, so each release here drops the last reference.
    sprite->release();
    unbound->release();
    lua_getglobal(L, "held");
    // A non-null sentinel shows whether the read wrote anything.
    Node* read = reinterpret_cast<Node*>(0x1);
    EXPECT_FALSE(luaval_to_object<Node>(L, -1, "cc.Node", &read));
    EXPECT_EQ(reinterpret_cast<Node*>(0x1), read) << "nothing is written for a gone object";
    EXPECT_TRUE(bind::goneArgumentNoted());
    // Cleared so the note does not carry into the nil read below.
    bind::forgetGoneArgument();
    lua_pop(L, 1);
    // nil still reads as null, after the log line it always had.
    lua_pushnil(L);
    test::LogCapture log;
    EXPECT_TRUE(luaval_to_object<Node>(L, -1, "cc.Node", &read));
    EXPECT_EQ(nullptr, read);
    lua_pop(L, 1);
    // The nil read logs two lines: a location prefix naming luaval_to_object, then the message.
    ASSERT_EQ(2u, log.lines().size());
    EXPECT_EQ(0u, log.lines()[0].find("lua: ERROR: File scripting/lua-bindings/manual/LuaBasicConversions: Line: 232, "
                                      "Function: luaval_to_object"));
    EXPECT_EQ(0u, log.lines()[1].find("Invalid Native Object"));

    // A plain record goes through tolua++ without a script reference.
    PlainRecord record;
    // "cc.Record" has no Ref base, so the pointer makes a round trip and comes back at the same
    // address.
    object_to_luaval<PlainRecord>(L, "cc.Record", &record);
    PlainRecord* back = nullptr;
    EXPECT_TRUE(luaval_to_object<PlainRecord>(L, -1, "cc.Record", &back));
    EXPECT_EQ(&record, back);
    lua_pop(L, 1);
}

TEST_F(LuaObjectConversionsTest, ReadingChecksTheLuaType) {
    auto* sprite = new TestSprite();
    auto* action = new TestAction();
    object_to_luaval<Node>(L, "cc.Node", sprite);
    object_to_luaval<TestAction>(L, "cc.Action", action);
    lua_pushnumber(L, 3);
    lua_newtable(L);
    lua_pushnil(L);

    struct Case {
        int index;
        bool ok;
        Node* expected;
    };
    // Every failing case must leave this value in place.
    Node* const untouched = reinterpret_cast<Node*>(0x10);
    const Case cases[] = {
        {1, true, sprite},       // a "cc.Sprite" read as "cc.Node"
        {2, false, untouched},   // an action
        {3, false, untouched},   // a number
        {4, false, untouched},   // a plain table
        {5, true, nullptr},      // nil
        {6, false, untouched},   // above the top
    };
    test::LogCapture log;
    for (const Case& c : cases) {
        Node* node = untouched;
        EXPECT_EQ(c.ok, luaval_to_object<Node>(L, c.index, "cc.Node", &node)) << c.index;
        EXPECT_EQ(c.expected, node) << c.index;
    }
    // Reads never change the stack: the five values pushed above are still there.
    EXPECT_EQ(5, lua_gettop(L));
    // Index 6 is above the top; with the last argument 1 an absent value passes, with 0 it fails,
    // and an action at index 2 is never a "cc.Node".
    EXPECT_TRUE(luaval_is_usertype(L, 6, "cc.Node", 1));
    EXPECT_FALSE(luaval_is_usertype(L, 6, "cc.Node", 0));
    EXPECT_FALSE(luaval_is_usertype(L, 2, "cc.Node", 0));
    lua_settop(L, 0);
    sprite->release();
    action->release();
}

TEST_F(LuaObjectConversionsTest, VectorsAndMapsKeepRegisteredObjectsOnly) {
    auto* first = new TestSprite();
    auto* unbound = new UnboundNode();
    auto* second = new TestSprite();
    Vector<Node*> nodes{first, unbound, second};
    // The unbound node is dropped and the rest are packed, so the table has length 2 and index 2
    // holds second.
    ccvector_to_luaval(L, nodes);
    EXPECT_EQ(2u, lua_objlen(L, -1));
    lua_rawgeti(L, -1, 2);
    Node* atTwo = nullptr;
    EXPECT_TRUE(luaval_to_object<Node>(L, -1, "cc.Node", &atTwo));
    EXPECT_EQ(second, atTwo);
    lua_pop(L, 1);

    // Reading appends and retains; non-userdata elements are skipped.
    Vector<Node*> read{first};
    // Index 3 gets a number to show that non-userdata elements are skipped, not refused.
    lua_pushnumber(L, 5);
    lua_rawseti(L, -2, 3);
    unsigned int before = first->getReferenceCount();
    EXPECT_TRUE(luaval_to_ccvector(L, -1, &read));
    EXPECT_EQ(3, read.size());
    // The read appends after the existing first and retains first again, so its count rises by
    // exactly one.
    EXPECT_EQ(before + 1, first->getReferenceCount());
    lua_pop(L, 1);
    lua_pushnumber(L, 1);
    // A non-table fails and leaves the vector as it was.
    EXPECT_FALSE(luaval_to_ccvector(L, -1, &read));
    EXPECT_EQ(3, read.size());
    lua_pop(L, 1);

    Map<std::string, Node*> named;
    named.insert("first", first);
    named.insert("hidden", unbound);
    ccmap_string_key_to_luaval(L, named);
    lua_getfield(L, -1, "first");
    EXPECT_TRUE(lua_isuserdata(L, -1));
    lua_getfield(L, -2, "hidden");
    // The unbound node's key is left out, so reading it gives nil.
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);

    first->release();
    unbound->release();
    second->release();
}

TEST_F(LuaObjectConversionsTest, ArgumentRunsStopAtTheFirstNonRef) {
    auto* layer = new TestSprite();
    PlainRecord record;
    struct Case {
        bool recordSecond;
        bool ok;
        ssize_t appended;
    };
    // In the first case the number is skipped and both layer handles are appended; in the second
    // the record, whose type is outside the Ref hierarchy, ends the run after one append and the
    // call fails.
    for (Case c : {Case{false, true, 2}, Case{true, false, 1}}) {
        lua_pushstring(L, "self");
        object_to_luaval<Node>(L, "cc.Node", layer);
        if (c.recordSecond) {
            object_to_luaval<PlainRecord>(L, "cc.Record", &record);
        } else {
            lua_pushnumber(L, 5);
        }
        object_to_luaval<Node>(L, "cc.Node", layer);
        Vector<Node*> out;
        EXPECT_EQ(c.ok, luavals_variadic_to_ccvector(L, 3, &out));
        EXPECT_EQ(c.appended, out.size());
        lua_settop(L, 0);
    }
    Vector<Node*> out;
    // A count of zero fails.
    EXPECT_FALSE(luavals_variadic_to_ccvector(L, 0, &out));
    layer->release();
}

TEST_F(LuaObjectConversionsTest, ScriptsUsingADeadObjectGetALuaError) {
    // A bound method of the kind every binding has: it checks self first.
    lua_register(L, "getTagOf", [](lua_State* state) -> int {
        Node* node = nullptr;
        bool ok = luaval_to_object<Node>(state, 1, "cc.Node", &node);
        // A handle whose object is gone fails either way, and both paths end in a Lua error, not a
        // null dereference.
        if (!ok || !node) {
            tolua_error(state, "invalid 'self' in function 'getTagOf'", nullptr);
            return 0;
        }
        lua_pushinteger(state, node->getTag());
        return 1;
    });
    auto* node = new TestSprite();
    node->setTag(7);
    object_to_luaval<Node>(L, "cc.Node", node);
    lua_setglobal(L, "node");
    test::runLua(L, "assert(getTagOf(node) == 7)");
    // After the release the global still holds the userdata, but reading it now fails.
    node->release();
    // Keeps the failed read's log output inside this capture.
    test::LogCapture log;
    test::runLua(L, "ok, err = pcall(getTagOf, node) assert(not ok) assert(err:find('invalid'))");
}

} // namespace
} // namespace kiln
