/*
 * Checks how Lua values convert to and from the engine's Value, ValueVector, ValueMap and
 * ValueMapIntKey in both directions. Each test runs on its own LuaStack, which the fixture retains
 * and later releases before clearing the current autorelease pool. TearDown requires the Lua stack
 * to be empty, so each test must pop whatever it pushes. push evaluates one expression and leaves
 * exactly one value on top, and expectLua takes that value into the global value and asserts a Lua
 * condition on it.
 */
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/AutoreleasePool.h"
#include "core/Value.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "support/LuaTestState.h"

namespace kiln {
namespace {

class LuaValueConversionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        stack = LuaStack::create();
        // Retained here and released in TearDown, so the stack lives exactly as long as the test.
        stack->retain();
        L = stack->getLuaState();
    }
    void TearDown() override {
        EXPECT_EQ(0, lua_gettop(L));
        stack->release();
        // Clears what this test autoreleased, so objects do not carry over into the next test.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void push(const std::string& expression) {
        // Prefixing "return " turns the expression into a chunk whose single result pcall leaves
        // on top.
        ASSERT_EQ(0, luaL_loadstring(L, ("return " + expression).c_str())) << expression;
        ASSERT_EQ(0, lua_pcall(L, 0, 1, 0)) << lua_tostring(L, -1);
    }

    // Runs `check(value)` in Lua with the value on top as its argument; pops it.
    void expectLua(const std::string& check) {
        // lua_setglobal pops the value, so expectLua consumes what push produced and keeps the
        // stack balanced.
        lua_setglobal(L, "value");
        test::runLua(L, "assert(" + check + ", [[failed: " + check + "]])");
    }

    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaValueConversionsTest, LuaValuesBecomeValueKinds) {
    struct Case {
        const char* lua;
        Value::Type type;
        std::string text;  // asString of scalars, size of containers
    };
    // The embedded nul cuts 't\0x' to "t". A table with only array elements reads as a vector, and
    // one with only named keys reads as a map. {[2] = 'x'} reads as a map, while {'first', b =
    // 'second'} reads as a vector of 1, dropping b. An empty table reads as an empty map.
    const Case cases[] = {
        {"1", Value::Type::DOUBLE, "1"},
        {"'t\\0x'", Value::Type::STRING, "t"},
        {"true", Value::Type::BOOLEAN, "true"},
        {"{1, 's', true}", Value::Type::VECTOR, "3"},
        {"{a = 1}", Value::Type::MAP, "1"},
        {"{[2] = 'x'}", Value::Type::MAP, "1"},
        {"{'first', b = 'second'}", Value::Type::VECTOR, "1"},
        {"{}", Value::Type::MAP, "0"},
    };
    for (const Case& c : cases) {
        push(c.lua);
        Value value;
        EXPECT_TRUE(luaval_to_ccvalue(L, -1, &value)) << c.lua;
        EXPECT_EQ(c.type, value.getType()) << c.lua;
        if (c.type == Value::Type::VECTOR) {
            EXPECT_EQ(c.text, std::to_string(value.asValueVector().size())) << c.lua;
        } else if (c.type == Value::Type::MAP) {
            EXPECT_EQ(c.text, std::to_string(value.asValueMap().size())) << c.lua;
        } else if (c.type == Value::Type::DOUBLE) {
            // "1" is the only DOUBLE case, so a fixed 1.0 serves as its expected value.
            EXPECT_EQ(1.0, value.asDouble());
        } else {
            EXPECT_EQ(c.text, value.asString()) << c.lua;
        }
        // Conversion neither pushes nor pops, so only the pushed value is on the stack.
        EXPECT_EQ(1, lua_gettop(L));
        lua_pop(L, 1);
    }

    // nil, functions and userdata leave the target as it was.
    Value kept(5);
    for (const char* lua : {"nil", "print", "io.stdout"}) {
        push(lua);
        EXPECT_TRUE(luaval_to_ccvalue(L, -1, &kept)) << lua;
        EXPECT_EQ(Value::Type::INTEGER, kept.getType()) << lua;
        lua_pop(L, 1);
    }
    // A null output pointer is refused.
    EXPECT_FALSE(luaval_to_ccvalue(L, 1, nullptr));
}

TEST_F(LuaValueConversionsTest, ContainerReadersSkipWhatHasNoValue) {
    ValueVector vector{Value("old")};
    // The converted elements are appended after the existing "old" entry.
    push("{1, nil, 3, print, {x = 1}}");
    EXPECT_TRUE(luaval_to_ccvaluevector(L, -1, &vector));
    lua_pop(L, 1);
    // Appends; holes and functions leave no gap. Lua's length decides where it stops.
    ASSERT_GE(vector.size(), 2u);
    EXPECT_EQ("old", vector[0].asString());
    EXPECT_EQ(1.0, vector[1].asDouble());

    // Reading into a map merges: "a" is replaced, and "keep" stays. Number keys become text "10"
    // and "20", while the function value and the boolean key are dropped, giving 4 entries: a,
    // keep, 10 and 20.
    ValueMap map{{"a", Value("replaced")}, {"keep", Value(1)}};
    push("{a = 2, [10] = 'ten', [20] = true, f = print, [true] = 1}");
    EXPECT_TRUE(luaval_to_ccvaluemap(L, -1, &map));
    lua_pop(L, 1);
    EXPECT_EQ(4u, map.size());
    EXPECT_EQ(2.0, map["a"].asDouble());
    EXPECT_EQ("ten", map["10"].asString());
    EXPECT_TRUE(map["20"].asBool());

    ValueMapIntKey intMap;
    // Keys become ints as they are read: '3' gives 3 and 4 stays 4. 2.5 is cut to 2, '12abc' keeps
    // its leading digits as 12, and 'abc' gives 0.
    push("{['3'] = 'a', [4] = 'b', [2.5] = 'c', ['12abc'] = 'd', ['abc'] = 'e'}");
    EXPECT_TRUE(luaval_to_ccvaluemapintkey(L, -1, &intMap));
    lua_pop(L, 1);
    EXPECT_EQ("a", intMap[3].asString());
    EXPECT_EQ("b", intMap[4].asString());
    EXPECT_EQ("c", intMap[2].asString());
    EXPECT_EQ("d", intMap[12].asString());
    EXPECT_EQ("e", intMap[0].asString());

    ValueMap empty;
    // A table holding only functions converts successfully to an empty map.
    push("{print, print}");
    EXPECT_TRUE(luaval_to_ccvaluemap(L, -1, &empty));
    EXPECT_TRUE(empty.empty());
    // Index 5 lies past the top of the stack, so the read is refused.
    EXPECT_FALSE(luaval_to_ccvaluevector(L, 5, &vector));
    lua_pop(L, 1);
    push("'x'");
    // A string is not a table, so both container readers refuse it.
    EXPECT_FALSE(luaval_to_ccvaluemap(L, -1, &empty));
    EXPECT_FALSE(luaval_to_ccvaluevector(L, -1, &vector));
    lua_pop(L, 1);
}

TEST_F(LuaValueConversionsTest, SelfContainingTablesStopAtTheDepthLimit) {
    test::LogCapture log;
    // t refers to itself both at t[1] and at t.self; conversion still succeeds, comes out as a
    // vector, and writes at least one log line when it hits the depth limit.
    push("(function() local t = {} t.self = t t[1] = t return t end)()");
    Value value;
    EXPECT_TRUE(luaval_to_ccvalue(L, -1, &value));
    lua_pop(L, 1);
    EXPECT_EQ(Value::Type::VECTOR, value.getType());
    EXPECT_FALSE(log.lines().empty());
}

TEST_F(LuaValueConversionsTest, VariadicArgumentsStartAtTheSecondPosition) {
    ValueVector out;
    // With a count of 0 there is nothing to read, and false is returned.
    EXPECT_FALSE(luavals_variadic_to_ccvaluevector(L, 0, &out));
    lua_pushstring(L, "self");
    lua_pushnumber(L, 1);
    push("{a = 2}");
    // The stack holds "self", 1 and {a = 2}; a count of 2 reads positions 2 and 3, giving a DOUBLE
    // and then a MAP.
    EXPECT_TRUE(luavals_variadic_to_ccvaluevector(L, 2, &out));
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(Value::Type::DOUBLE, out[0].getType());
    EXPECT_EQ(Value::Type::MAP, out[1].getType());
    lua_settop(L, 0);
}

TEST_F(LuaValueConversionsTest, WritersLeaveOutNoneAndBytesAndKeyIntMapsByText) {
    // The empty Value and the byte are left out without a gap, so the Lua table is {5, 2.5}.
    ccvaluevector_to_luaval(L, ValueVector{Value(), Value(5), Value(static_cast<unsigned char>(3)), Value(2.5f)});
    expectLua("#value == 2 and value[1] == 5 and value[2] == 2.5");

    // Int keys are written as text, so value['3'] is found but value[3] is nil; the empty value
    // under 7 is left out.
    ValueMapIntKey intMap{{3, Value("three")}, {-3, Value(true)}, {7, Value()}};
    ccvaluemapintkey_to_luaval(L, intMap);
    expectLua("value['3'] == 'three' and value['-3'] == true and value[3] == nil and value['7'] == nil");

    // The nested map inside a vector is written recursively. The empty value is left out, and the
    // embedded nul cuts the text to 'a'.
    ValueMap map{{"nested", Value(ValueVector{Value(1), Value(ValueMap{{"k", Value("v")}})})},
                 {"none", Value()},
                 {"text", Value(std::string("a\0b", 3))}};
    ccvaluemap_to_luaval(L, map);
    expectLua("value.nested[2].k == 'v' and value.none == nil and value.text == 'a'");

    ccvalue_to_luaval(L, Value());
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    // Int-key maps come back with the same keys.
    ccvaluemapintkey_to_luaval(L, intMap);
    ValueMapIntKey back;
    EXPECT_TRUE(luaval_to_ccvaluemapintkey(L, -1, &back));
    lua_pop(L, 1);
    EXPECT_EQ(2u, back.size());
    EXPECT_EQ("three", back[3].asString());
    EXPECT_TRUE(back[-3].asBool());
}

} // namespace
} // namespace kiln
