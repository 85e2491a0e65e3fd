/*
 * These tests check `LuaObjcBridge.callStaticMethod` against a registry of fake `GameHelper` class
 * methods. Each fake method carries a return type code. Successful calls answer true and the
 * converted result; failures answer false and a negative code. Argument tables arrive as
 * dictionaries, and Lua functions inside them become ids held by `LuaBridge`. A separate test
 * checks that `LuaBridge` drops its state pointer once the stack is released. `SetUp` fills the
 * registry and `TearDown` destroys it along with the stack.
 */
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/AutoreleasePool.h"
#include "platform/ClassMethodRegistry.h"
#include "platform/PlatformValue.h"
#include "scripting/lua-bindings/manual/host/LuaBridge.h"
#include "scripting/lua-bindings/manual/host/LuaObjcBridge.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "support/LuaTestState.h"

namespace kiln {
namespace {

class LuaObjcBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stack is created autoreleased; the retain keeps it alive past pool clears until
        // `TearDown` releases it.
        stack = LuaStack::create();
        stack->retain();
        L = stack->getLuaState();
        auto* registry = ClassMethodRegistry::getInstance();
        registry->registerClass("GameHelper");
        // The name carries a colon. The cases show that a call passing a table reaches "add:",
        // while the same name with nil answers -3.
        registry->addClassMethod("GameHelper", "add:", "i", [](const PlatformValue* args) {
            return PlatformValue::integer(static_cast<int>(args->get("a")->floatValue() + args->get("b")->floatValue()));
        });
        // `store:` copies its argument dictionary into `received` so the test can inspect it.
        registry->addClassMethod("GameHelper", "store:", "", [this](const PlatformValue* args) {
            received = *args;
            return PlatformValue();
        });
        registry->addClassMethod("GameHelper", "version", "@",
                                 [](const PlatformValue*) { return PlatformValue::string("1.2.3"); });
        registry->addClassMethod("GameHelper", "info", "@", [](const PlatformValue*) {
            PlatformValue inner = PlatformValue::dictionary();
            inner.set("level", PlatformValue::integer(3));
            inner.set("rich", PlatformValue::boolean(true));
            PlatformValue list = PlatformValue::array();
            list.append(PlatformValue::string("a"));
            PlatformValue info = PlatformValue::dictionary();
            info.set("name", PlatformValue::string("tarn"));
            info.set("player", inner);
            info.set("list", list);
            info.set("ratio", PlatformValue::number(0.5f));
            return info;
        });
        registry->addClassMethod("GameHelper", "isReady", "c",
                                 [](const PlatformValue*) { return PlatformValue::boolean(true); });
        registry->addClassMethod("GameHelper", "scale", "f",
                                 [](const PlatformValue*) { return PlatformValue::number(1.5f); });
        // The call itself succeeds, but "B" is an unsupported return type: Lua gets nil, and the
        // log holds the line checked below.
        registry->addClassMethod("GameHelper", "flag", "B",
                                 [](const PlatformValue*) { return PlatformValue::boolean(true); });
        // A thrown `PlatformException` becomes code -4 and an "EXCEPTION THROW" log line.
        registry->addClassMethod("GameHelper", "fail", "@", [](const PlatformValue*) -> PlatformValue {
            throw PlatformException("no network");
        });
        // A method registered only on instances answers -5 to a static call.
        registry->addInstanceMethod("GameHelper", "instanceOnly");
    }
    void TearDown() override {
        ClassMethodRegistry::destroyInstance();
        stack->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    PlatformValue received;
};

TEST_F(LuaObjcBridgeTest, AnswersCarryResultsOrErrorCodes) {
    struct Case {
        const char* call;
        const char* check;  // Lua condition on ok and r
    };
    // The codes are: -1 for a missing table or a non-string class or method; -2 for a numeric or
    // unregistered class; -3 for a missing method; -4 for a throw; -5 for an instance-only method.
    // A nested array arrives as a string.
    const Case cases[] = {
        {"'GameHelper', 'add', {a = 2, b = 3.5}", "ok == true and r == 5"},
        {"'GameHelper', 'version', nil", "ok == true and r == '1.2.3'"},
        {"'GameHelper', 'isReady', nil", "ok == true and r == true"},
        {"'GameHelper', 'scale', nil", "ok == true and r == 1.5"},
        {"'GameHelper', 'store', {}", "ok == true and r == nil"},
        {"'GameHelper', 'flag', nil", "ok == true and r == nil"},
        {"'GameHelper', 'info', nil",
         "ok and r.name == 'tarn' and r.player.level == 3 and r.player.rich == true and "
         "type(r.list) == 'string' and r.ratio == 0.5"},
        {"'GameHelper', 'add'", "ok == false and r == -1"},
        {"{}, 'add', {}", "ok == false and r == -1"},
        {"'GameHelper', print, {}", "ok == false and r == -1"},
        {"123, 'add', {}", "ok == false and r == -2"},
        {"'Director', 'getInstance', nil", "ok == false and r == -2"},
        {"'GameHelper', 'missing', nil", "ok == false and r == -3"},
        {"'GameHelper', 'add', nil", "ok == false and r == -3"},
        {"'GameHelper', 'instanceOnly', nil", "ok == false and r == -5"},
        {"'GameHelper', 'fail', nil", "ok == false and r == -4"},
    };
    test::LogCapture log;
    for (const Case& c : cases) {
        test::runLua(L, std::string("ok, r = LuaObjcBridge.callStaticMethod(") + c.call + ") assert(" + c.check +
                            ", 'failed')");
        // Each call must leave the Lua stack empty.
        EXPECT_EQ(0, lua_gettop(L)) << c.call;
    }
    bool sawType = false;
    bool sawThrow = false;
    for (const std::string& line : log.lines()) {
        // `find` equal to 0 requires each message at the start of a log line.
        sawType |= line.find("not support return type = B") == 0;
        sawThrow |= line.find("EXCEPTION THROW: no network") == 0;
    }
    EXPECT_TRUE(sawType);
    EXPECT_TRUE(sawThrow);
}

TEST_F(LuaObjcBridgeTest, ArgumentTablesBecomeDictionaries) {
    test::runLua(L,
                 "callback = function() return 'called' end "
                 "LuaObjcBridge.callStaticMethod('GameHelper', 'store', "
                 "{n = 16777217, flag = false, text = 'hi', [7] = 'seven', fn = callback, skip = {}})");
    ASSERT_EQ(PlatformValue::Kind::DICTIONARY, received.kind());
    EXPECT_EQ(5u, received.entries().size());
    EXPECT_EQ(16777216.0f, received.get("n")->floatValue());
    EXPECT_EQ('f', received.get("n")->numberType());
    EXPECT_EQ('B', received.get("flag")->numberType());
    EXPECT_FALSE(received.get("flag")->boolValue());
    EXPECT_EQ("hi", received.get("text")->text());
    EXPECT_EQ("seven", received.get("7")->text());
    ASSERT_NE(nullptr, received.get("fn"));
    // The function arrives as an integer id.
    int firstId = received.get("fn")->intValue();

    // The same function gets the same id, retained once more; the platform can call it back.
    test::runLua(L, "LuaObjcBridge.callStaticMethod('GameHelper', 'store', {fn = callback})");
    EXPECT_EQ(firstId, received.get("fn")->intValue());
    EXPECT_EQ(L, LuaBridge::s_luaState);
    // On success the function is pushed and the call answers -1.
    ASSERT_EQ(-1, LuaBridge::pushLuaFunctionById(firstId));
    ASSERT_EQ(0, lua_pcall(L, 0, 1, 0));
    EXPECT_STREQ("called", lua_tostring(L, -1));
    lua_settop(L, 0);
    // The two calls retained the id twice, so the first release answers 1 and the second 0. After
    // that the id can no longer be pushed.
    EXPECT_EQ(1, LuaBridge::releaseLuaFunctionById(firstId));
    EXPECT_EQ(0, LuaBridge::releaseLuaFunctionById(firstId));
    EXPECT_EQ(0, LuaBridge::pushLuaFunctionById(firstId));
}

// Releasing the stack clears `s_luaState`, after which pushing or releasing any id answers 0.
TEST(LuaObjcBridgeStateTest, CallbacksNeverReachAClosedState) {
    LuaStack* stack = LuaStack::create();
    stack->retain();
    EXPECT_EQ(stack->getLuaState(), LuaBridge::s_luaState);
    stack->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(nullptr, LuaBridge::s_luaState);
    EXPECT_EQ(0, LuaBridge::pushLuaFunctionById(1));
    EXPECT_EQ(0, LuaBridge::releaseLuaFunctionById(1));
}

} // namespace
} // namespace kiln
