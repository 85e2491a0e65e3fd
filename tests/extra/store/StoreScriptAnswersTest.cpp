#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/ScriptEngineManager.h"
#include "extra/store/PaymentQueue.h"
#include "extra/store/Store.h"
#include "extra/store/StorePlatform.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "support/ChildTestRun.h"
#include "support/LogCapture.h"
#include "support/LuaTestState.h"

namespace kiln::extra {
namespace {

// Finalizers raise only while the engine answers: not in the script calls
// that make them, so that they are still due when the answer comes.
bool s_armed = false;
int armed(lua_State* L) {
    lua_pushboolean(L, s_armed ? 1 : 0);
    return 1;
}

// Starts a load with a script callback that counts its answers.
void startLoad(lua_State* L) {
    lua_newtable(L);
    lua_pushstring(L, "coins");
    lua_rawseti(L, -2, 1);
    lua_getglobal(L, "countAnswer");
    const int handler = toluafix_ref_function(L, -1, 0);
    Store::sharedStore()->loadProductsLua(L, handler);
    lua_settop(L, 0);
}

// The store's answers come from the payment queue's events, outside any
// script call: the table of products (or of the error) is made in the state,
// and the collector may run a script finalizer that raises while it is. It
// is logged as a script error; the game goes on (without protection Lua ends
// the process, so the case runs in a child).
TEST(StoreScriptAnswersTest, FinalizerErrorsWhileAnswersAreMadeChild) {
    if (!std::getenv("KILN_STORE_FINALIZER_ERRORS_CHILD")) {
        GTEST_SKIP() << "run by StoreFinalizerErrorsTest in a child process";
    }
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    test::runLua(L, "answers = 0 function countAnswer(r) answers = answers + 1 end "
                    "collectgarbage('setpause', 0) collectgarbage('setstepmul', 200)");
    lua_register(L, "armed", armed);
    test::LogCapture log;
    Store* store = Store::sharedStore();
    Vector<StoreProduct*> products;
    for (int i = 0; i < 8; ++i) {
        const std::string id = "product." + std::to_string(i);
        products.pushBack(StoreProduct::productWithId(id.c_str(), "A title", "A description", 0.99f, "en_US"));
    }
    std::vector<std::string> invalid{"nope", "gone"};
    for (int round = 0; round < 300; ++round) {
        engine->executeString("for i = 1, 50 do "
                              "  local p = newproxy(true) getmetatable(p).__gc = function() if armed() then error('a finalizer raised') end end "
                              "end");
        startLoad(L);
        // The platform's answer with products...
        s_armed = true;
        store->requestProductsCompleted(products, invalid);
        s_armed = false;
        // ...and, the request still pending there, a second load's failure
        // answered at once; the cancel then answers nobody.
        startLoad(L);
        s_armed = true;
        store->cancelLoadProducts();
        s_armed = false;
    }
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_TRUE(log.contains("a finalizer raised")) << "no finalizer's error was logged";
    EXPECT_EQ(1, engine->executeString("return answers > 0 and 1 or 0")) << "the callbacks ran";
    Store::purgeSharedStore();
    PaymentQueue::purgeDefaultQueue();
    ScriptEngineManager::destroyInstance();
}

TEST(StoreFinalizerErrorsTest, ErrorsWhileAnswersAreMadeAreLoggedAndTheGameGoesOn) {
    test::ChildTestEnd end = test::runTestInChild("StoreScriptAnswersTest.FinalizerErrorsWhileAnswersAreMadeChild",
                                                  "KILN_STORE_FINALIZER_ERRORS_CHILD", 120);
    EXPECT_EQ(end, test::ChildTestEnd::Passed) << "see the child's output above";
}

} // namespace
} // namespace kiln::extra
