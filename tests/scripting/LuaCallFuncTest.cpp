/*
 * Tests the script-backed call-function action on the engine's own Lua state. SetUp installs the
 * engine, defines a global record function that appends the name of each node it gets to a calls
 * table, and pushes a retained target node named 'target'. createScripted stores a Lua function
 * reference under CALL_FUNC_ACTION for the action and a callback that looks it up on every call.
 * calls() drains the recorded names, so each check sees only the calls made since the last one.
 */
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/AutoreleasePool.h"
#include "core/ScriptEngineManager.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/cc/LuaCallFunc.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "support/LuaTestState.h"

namespace kiln {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

class LuaCallFuncTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        test::registerTestLuaTypes(L);
        // record turns a node into its name through names, giving 'nil' for a missing node or one
        // with no name.
        test::runLua(L, "calls = {} function record(node) calls[#calls + 1] = node and names[node] or 'nil' end "
                        "names = {}");
        target = Node::create();
        target->retain();
        engine->getLuaStack()->pushObject(target, "cc.Node");
        // lua_setglobal pops the pushed object, so the stack is empty again, as TearDown checks.
        lua_setglobal(L, "target");
        test::runLua(L, "names[target] = 'target'");
    }
    void TearDown() override {
        target->release();
        // Each step must leave the Lua stack balanced; a leftover value means a push without its
        // matching pop.
        EXPECT_EQ(0, lua_gettop(L));
        // Clearing the pool releases the autoreleased actions and nodes before the script engine
        // is destroyed.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }

    // What "cc.CallFunc:create(record)" builds: the function under kind 2, and a
    // function object that calls it with the target.
    LuaCallFunc* createScripted() {
        auto* action = new LuaCallFunc();
        action->autorelease();
        lua_getglobal(L, "record");
        // The reference id is what the handler manager stores; the function itself stays on the
        // stack, hence the pop.
        int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        ScriptHandlerMgr::getInstance()->addObjectHandler(action, handler, HandlerType::CALL_FUNC_ACTION);
        action->initWithFunction([](void* self, Node* node) {
            // The manager is asked for the handler with the action as self on every call, so a
            // clone registered under its own id reaches its own reference.
            int id = ScriptHandlerMgr::getInstance()->getObjectHandler(self, HandlerType::CALL_FUNC_ACTION);
            LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
            if (node) {
                stack->pushObject(node, "cc.Node");
            } else {
                stack->pushNil();
            }
            stack->executeFunctionByHandler(id, 1);
        });
        return action;
    }
    std::string calls() {
        // calls is reset to an empty table, so the next check sees only new calls.
        luaL_loadstring(L, "local t = table.concat(calls, ',') calls = {} return t");
        lua_call(L, 0, 1);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    Node* target = nullptr;
};

TEST_F(LuaCallFuncTest, RunsTheScriptFunctionWithItsTarget) {
    LuaCallFunc* action = createScripted();
    EXPECT_TRUE(action->isDone());
    action->startWithTarget(target);
    action->step(0);
    EXPECT_EQ("target", calls());
    action->stop();
    // After stop the target is cleared, so execute passes a null node and record logs 'nil'.
    action->execute();
    EXPECT_EQ("nil", calls());
}

TEST_F(LuaCallFuncTest, ClonesCallTheSameFunctionThroughTheirOwnHandler) {
    LuaCallFunc* action = createScripted();
    LuaCallFunc* copy = action->clone();
    ASSERT_NE(nullptr, copy);
    auto* mgr = ScriptHandlerMgr::getInstance();
    int original = mgr->getObjectHandler(action, HandlerType::CALL_FUNC_ACTION);
    int cloned = mgr->getObjectHandler(copy, HandlerType::CALL_FUNC_ACTION);
    EXPECT_NE(0, cloned);
    // A distinct nonzero id shows the clone holds its own reference rather than sharing the
    // original's.
    EXPECT_NE(original, cloned);
    copy->startWithTarget(target);
    copy->step(0);
    EXPECT_EQ("target", calls());

    // Without a script function there is nothing to clone.
    auto* bare = new LuaCallFunc();
    EXPECT_EQ(nullptr, bare->clone());
    delete bare;
}

TEST_F(LuaCallFuncTest, WithoutAScriptFunctionItActsAsCallFuncN) {
    Node* seen = nullptr;
    auto* action = new LuaCallFunc();
    // The CallFuncN initializer sets a plain C++ function and registers no script handler.
    action->CallFuncN::initWithFunction([&](Node* node) { seen = node; });
    action->startWithTarget(target);
    action->step(0);
    EXPECT_EQ(target, seen);
    delete action;
}

TEST_F(LuaCallFuncTest, DestroyedActionsReleaseTheirScriptFunction) {
    LuaCallFunc* action = createScripted();
    action->retain();
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(action, HandlerType::CALL_FUNC_ACTION);
    // Clearing the pool drops the autorelease hold, so the release after it is the last one and
    // destroys the action.
    PoolManager::getInstance()->getCurrentPool()->clear();
    action->release();
    // A nil lookup shows that destroying the action removed its function reference.
    toluafix_get_function_by_refid(L, handler);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

} // namespace
} // namespace kiln
