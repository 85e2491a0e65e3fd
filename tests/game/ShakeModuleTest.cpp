/*
 * Tests the Lua bindings of Shake. Scripts create shakes through both factories and through new
 * followed by initWithDuration. Each binding refuses a wrong argument count or a wrong argument
 * type with its own error text. SetUp registers the test Lua types and the cc.ActionInterval user
 * type before lua_register_Shake. TearDown checks that the stack is empty and clears the current
 * autorelease pool before dropping the engine.
 */
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "core/AutoreleasePool.h"
#include "core/ScriptEngineManager.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "support/LuaTestState.h"
#include "tarn/common/Shake.h"
#include "tarn/lua-modules/ShakeModule.h"

namespace kiln {
namespace {

class ShakeModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        test::registerTestLuaTypes(L);
        // The base type name is declared to tolua before the Shake binding is registered.
        tolua_usertype(L, "cc.ActionInterval");
        lua_register_Shake(L);
    }
    void TearDown() override {
        EXPECT_EQ(lua_gettop(L), 0);
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }
    // The error text of a chunk that must fail.
    std::string errorOf(const std::string& code) {
        std::string text;
        // Both load failures and run failures leave their message on top of the stack, and it is
        // popped so TearDown's empty-stack check holds. A chunk that succeeds yields an empty
        // text, which no expected message matches, so the case fails.
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            text = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        return text;
    }
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(ShakeModuleTest, CreatesAndInitialisesFromScripts) {
    test::runLua(L, R"(
        local a = Shake:create(1, 5)
        assert(a ~= nil)
        local b = Shake:createWithStrength(2, 5, 0)
        assert(b ~= nil)
        local c = Shake:new()
        assert(c:initWithDuration(1, 2, 3) == true)
        shakeKept = c
    )");
    // The object is kept reachable through a global while it is read back. A duration of 1 shows
    // that initWithDuration used its first argument.
    lua_getglobal(L, "shakeKept");
    auto* shake = static_cast<Shake*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(shake, nullptr);
    EXPECT_FLOAT_EQ(shake->getDuration(), 1);
}

TEST_F(ShakeModuleTest, RefusesWrongArguments) {
    struct Case {
        const char* code;
        const char* message;
    };
    // Count errors name the count that was expected, and type errors name the binding function.
    // The spacing at the ends differs between texts, so each message is matched as a substring
    // exactly as written.
    const Case cases[] = {
        {"Shake:create(1)", "Shake:create has wrong number of arguments: 1, was expecting 2\n "},
        {"Shake:createWithStrength(1, 2)", "Shake:createWithStrength has wrong number of arguments: 2, was expecting 3\n "},
        {"Shake:new(1)", "Shake:Shake has wrong number of arguments: 1, was expecting 0 \n"},
        {"Shake:new():initWithDuration(1)", "Shake:initWithDuration has wrong number of arguments: 1, was expecting 3 \n"},
        {"Shake:create('a', {})", "invalid arguments in function 'lua_Shake_Shake_create'"},
        {"Shake:createWithStrength(1, 2, {})", "invalid arguments in function 'lua_Shake_Shake_createWithStrength'"},
        {"Shake:new():initWithDuration(1, {}, 3)", "invalid arguments in function 'lua_Shake_Shake_initWithDuration'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string error = errorOf(c.code);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace kiln
