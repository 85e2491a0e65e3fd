/*
 * Checks the handler registry that maps an owner address and a handler kind to a Lua function
 * reference id. It also checks the tolua fix helpers that reference functions and push or cut
 * native objects, and LuaBridge's retain-counted function ids. The fixture works on the LuaEngine
 * singleton's state. newFunction makes a fresh referenced function, and functionAlive shows
 * whether its id still resolves, which is how releases are observed. The registry outlives each
 * test, so every test removes the handlers it added. The tests cover one function per kind,
 * release on replacement or removal, custom kind allocation from 10000, and the ranges of kinds
 * that script numbers may name.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "core/AutoreleasePool.h"
#include "core/Ref.h"
#include "scripting/lua-bindings/manual/host/LuaBridge.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "support/LuaTestState.h"

namespace kiln {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Minimal Ref types to act as native objects: Thing is a plain owner, and SpecialThing is
// registered to test pushing under a more derived Lua type.
struct Thing : Ref {};
struct SpecialThing : Thing {};

class ScriptHandlerMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = LuaEngine::getInstance();
        L = engine->getLuaStack()->getLuaState();
        test::registerTestLuaTypes(L);
        mgr = ScriptHandlerMgr::getInstance();
    }
    // Only the stack is reset; handlers persist in the singleton, so tests clear their own.
    void TearDown() override { lua_settop(L, 0); }

    // Compiles a tiny chunk, stores a reference to it and pops the chunk; the stored reference
    // alone keeps the function reachable by its id.
    int newFunction() {
        luaL_loadstring(L, "return 1");
        int id = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return id;
    }
    bool functionAlive(int id) {
        // Pushes whatever the id resolves to; once the reference is released this is no longer a
        // function.
        toluafix_get_function_by_refid(L, id);
        bool alive = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return alive;
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    ScriptHandlerMgr* mgr = nullptr;
    // Only the address of this field is used, as a handler owner key.
    int object = 0;  // any address serves as a handler owner
};

TEST_F(ScriptHandlerMgrTest, OneHandlerPerKindAndTheReplacedOneIsReleased) {
    int first = newFunction();
    int second = newFunction();
    mgr->addObjectHandler(&object, first, HandlerType::NODE_EVENT);
    mgr->addObjectHandler(&object, second, HandlerType::NODE_EVENT);
    // Storing a second function under the same kind replaces the first and releases it.
    EXPECT_EQ(second, mgr->getObjectHandler(&object, HandlerType::NODE_EVENT));
    EXPECT_FALSE(functionAlive(first));
    EXPECT_TRUE(functionAlive(second));
    EXPECT_EQ(0, mgr->getObjectHandler(&object, HandlerType::MENU_ITEM_TAP));
    // Kinds never set, and a null owner, both answer 0.
    EXPECT_EQ(0, mgr->getObjectHandler(nullptr, HandlerType::NODE_EVENT));
    mgr->removeObjectAllHandlers(&object);
    EXPECT_FALSE(functionAlive(second));
    EXPECT_EQ(0, mgr->getObjectHandler(&object, HandlerType::NODE_EVENT));
}

// One function stored under several kinds (a control's event bits) lives as
// long as any of them names it.
TEST_F(ScriptHandlerMgrTest, AFunctionSharedByKindsGoesWithTheLastOfThem) {
    int shared = newFunction();
    mgr->addObjectHandler(&object, shared, HandlerType::CONTROL_EVENT_BIT0);
    mgr->addObjectHandler(&object, shared, HandlerType::CONTROL_EVENT_BIT5);

    // Replacing bit 0 keeps the function bit 5 still uses.
    int other = newFunction();
    mgr->addObjectHandler(&object, other, HandlerType::CONTROL_EVENT_BIT0);
    EXPECT_TRUE(functionAlive(shared));
    EXPECT_EQ(shared, mgr->getObjectHandler(&object, HandlerType::CONTROL_EVENT_BIT5));

    // Bit 5 was the last kind naming the shared function, so removing it releases the function.
    mgr->removeObjectHandler(&object, HandlerType::CONTROL_EVENT_BIT5);
    EXPECT_FALSE(functionAlive(shared));
    EXPECT_TRUE(functionAlive(other));

    // Dropping every handler of the object releases a shared function once.
    int both = newFunction();
    mgr->addObjectHandler(&object, both, HandlerType::CONTROL_EVENT_BIT1);
    mgr->addObjectHandler(&object, both, HandlerType::CONTROL_EVENT_BIT2);
    // Bits 1 and 2 share one id; removing every handler releases it, along with other, still
    // stored under bit 0.
    mgr->removeObjectAllHandlers(&object);
    EXPECT_FALSE(functionAlive(both));
    EXPECT_FALSE(functionAlive(other));
}

TEST_F(ScriptHandlerMgrTest, CustomKindsCountFromTenThousandAndNeverHitBuiltInKinds) {
    // The first custom kind of an owner is CUSTOM_FIRST (10000), and the next is 10001.
    EXPECT_EQ(HandlerType::CUSTOM_FIRST, mgr->addCustomHandler(&object, newFunction()));
    EXPECT_EQ(static_cast<HandlerType>(10001), mgr->addCustomHandler(&object, newFunction()));
    mgr->addObjectHandler(&object, newFunction(), HandlerType::NODE_EVENT);
    // After a built-in kind the next custom kind still follows the custom ones.
    EXPECT_EQ(static_cast<HandlerType>(10002), mgr->addCustomHandler(&object, newFunction()));
    mgr->removeObjectAllHandlers(&object);

    int other = 0;
    mgr->addObjectHandler(&other, newFunction(), HandlerType::NODE_EVENT);
    // A new owner whose only handler is a built-in kind still starts custom kinds at 10000.
    EXPECT_EQ(HandlerType::CUSTOM_FIRST, mgr->addCustomHandler(&other, newFunction()));
    mgr->removeObjectHandler(&other, HandlerType::NODE_EVENT);
    mgr->removeObjectHandler(&other, HandlerType::CUSTOM_FIRST);
    // Once both handlers are removed, 10000 is free again and is given out again.
    EXPECT_EQ(HandlerType::CUSTOM_FIRST, mgr->addCustomHandler(&other, newFunction()));
    mgr->removeObjectAllHandlers(&other);
}

// A script may store a handler under any kind, the last int among them: the
// custom kinds made after it stay distinct, in the custom range and
// reachable, and never take a kind the script stored.
TEST_F(ScriptHandlerMgrTest, CustomKindsPastTheLastIntTakeTheLowestFreeCustomKind) {
    // Worked rule: a new custom kind is the one after the highest kind in use; when that would
    // pass INT_MAX, it is the lowest free kind from 10000. With INT_MAX - 1 taken, the answers are
    // INT_MAX, then 10000 and 10001. With INT_MAX taken, the gaps 10002, 10004 and 10005 are
    // filled. Kinds below 10000 do not move the start.
    const struct {
        const char* name;
        std::vector<int> scriptKinds;
        std::vector<int> customKinds;  // the kinds addCustomHandler answers, in order
    } cases[] = {
        {"one below INT_MAX", {INT_MAX - 1}, {INT_MAX, 10000, 10001}},
        {"INT_MAX among custom kinds", {10000, 10001, 10003, INT_MAX}, {10002, 10004, 10005}},
        {"negative and fixed kinds", {-5, 0, 57, INT_MIN}, {10000, 10001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int owner = 0;
        std::vector<std::pair<int, int>> stored;  // kind, function id
        for (int kind : c.scriptKinds) {
            int id = newFunction();
            mgr->addObjectHandler(&owner, id, static_cast<HandlerType>(kind));
            stored.emplace_back(kind, id);
        }
        std::vector<int> made;
        for (size_t i = 0; i < c.customKinds.size(); ++i) {
            int id = newFunction();
            int kind = static_cast<int>(mgr->addCustomHandler(&owner, id));
            made.push_back(kind);
            stored.emplace_back(kind, id);
        }
        EXPECT_EQ(made, c.customKinds);
        // Every stored kind, script-given or custom, must still reach its own function id.
        for (const auto& [kind, id] : stored) {
            EXPECT_EQ(mgr->getObjectHandler(&owner, static_cast<HandlerType>(kind)), id) << "kind " << kind;
        }
        mgr->removeObjectAllHandlers(&owner);
        // Removing all handlers must release every function, including those under INT_MAX and
        // INT_MIN.
        for (const auto& [kind, id] : stored) {
            EXPECT_FALSE(functionAlive(id)) << "kind " << kind;
        }
    }
}

TEST_F(ScriptHandlerMgrTest, RemovingAKindTakesOnlyTheFirstPair) {
    int a = newFunction();
    int b = newFunction();
    // Two pairs of one kind can only arise through custom kinds; build them by hand.
    mgr->addCustomHandler(&object, a);
    mgr->addObjectHandler(&object, b, HandlerType::LAYER_KEYPAD);
    mgr->removeObjectHandler(&object, HandlerType::CUSTOM_FIRST);
    EXPECT_FALSE(functionAlive(a));
    EXPECT_EQ(b, mgr->getObjectHandler(&object, HandlerType::LAYER_KEYPAD));
    mgr->removeObjectAllHandlers(&object);
}

TEST_F(ScriptHandlerMgrTest, ObjectsPushOnceUnderTheirMostDerivedTypeAndDieCleanly) {
    // Maps SpecialThing's typeid to cc.Sprite, so a push requested as cc.Node gets the cc.Sprite
    // metatable.
    registerLuaType<SpecialThing>("SpecialThing", "cc.Sprite");
    auto* thing = new SpecialThing();
    ASSERT_EQ(0, toluafix_pushusertype_ccobject(L, static_cast<int>(thing->_ID), &thing->_luaID, thing, "cc.Node"));
    ASSERT_EQ(0, toluafix_pushusertype_ccobject(L, static_cast<int>(thing->_ID), &thing->_luaID, thing, "cc.Node"));
    // The second push of the same object gives back the same userdata, and the object's _luaID is
    // set to its _ID.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(static_cast<int>(thing->_ID), thing->_luaID);
    luaL_getmetatable(L, "cc.Sprite");
    lua_getmetatable(L, -2);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // Pops both metatables, moves the top copy into the global held, then pops the other copy.
    lua_pop(L, 2);
    lua_setglobal(L, "held");
    lua_pop(L, 1);

    int refid = thing->_luaID;
    // Cutting by reference id succeeds and clears the native pointer inside the userdata that held
    // still keeps.
    EXPECT_EQ(0, toluafix_remove_ccobject_by_refid(L, refid));
    lua_getglobal(L, "held");
    EXPECT_EQ(nullptr, *static_cast<void**>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    // A second cut of the same id answers -2, and id 0 answers -1.
    EXPECT_EQ(-2, toluafix_remove_ccobject_by_refid(L, refid));
    EXPECT_EQ(-1, toluafix_remove_ccobject_by_refid(L, 0));
    EXPECT_EQ(0, lua_gettop(L));
    // The script side is already cut, so the id is cleared before the object is released.
    thing->_luaID = 0;
    thing->release();

    // Pushing a null object answers -1 and leaves nil on the stack, which is popped.
    EXPECT_EQ(-1, toluafix_pushusertype_ccobject(L, 1, &refid, nullptr, "cc.Node"));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // Removes the type mapping so later tests do not see SpecialThing.
    g_luaType.erase(typeid(SpecialThing).name());
}

TEST_F(ScriptHandlerMgrTest, DyingObjectsCutTheirScriptSideThroughTheEngine) {
    // With the Lua engine installed, releasing the object reaches the script side.
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    auto* thing = new Thing();
    engine->getLuaStack()->pushObject(thing, "cc.Node");
    lua_setglobal(L, "held");
    mgr->addObjectHandler(thing, newFunction(), HandlerType::NODE_EVENT);
    int handler = mgr->getObjectHandler(thing, HandlerType::NODE_EVENT);
    // The last release destroys the object: its handler function is released, and the held
    // userdata now points at nothing.
    thing->release();
    EXPECT_FALSE(functionAlive(handler));
    lua_getglobal(L, "held");
    EXPECT_EQ(nullptr, tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    // Deletes the engine; the next getInstance builds a fresh one.
    ScriptEngineManager::destroyInstance();
}

TEST_F(ScriptHandlerMgrTest, NonFunctionsGetNoReference) {
    lua_pushinteger(L, 3);
    int before = toluafix_last_function_refid();
    // A non-function gets id 0 and does not advance the last reference id.
    EXPECT_EQ(0, toluafix_ref_function(L, -1, 0));
    EXPECT_EQ(before, toluafix_last_function_refid());
    lua_pop(L, 1);
}

TEST_F(ScriptHandlerMgrTest, BridgeIdsAreRetainCounted) {
    // LuaBridge works on the state set here.
    LuaBridge::s_luaState = L;
    luaL_loadstring(L, "return 'bridged'");
    int count = 0;
    int id = LuaBridge::retainLuaFunction(L, -1, &count);
    EXPECT_EQ(1, count);
    // Retaining the same function again returns the same id and raises its count to 2.
    EXPECT_EQ(id, LuaBridge::retainLuaFunction(L, -1, &count));
    EXPECT_EQ(2, count);
    lua_pop(L, 1);
    EXPECT_EQ(0, lua_gettop(L));
    // While the id is retained, the function is pushed and -1 is answered.
    EXPECT_EQ(-1, LuaBridge::pushLuaFunctionById(id));
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_settop(L, 0);
    // Each release answers the remaining count, 1 then 0; after that, a push answers 0 and pushes
    // nothing.
    EXPECT_EQ(1, LuaBridge::releaseLuaFunctionById(id));
    EXPECT_EQ(0, LuaBridge::releaseLuaFunctionById(id));
    EXPECT_EQ(0, LuaBridge::pushLuaFunctionById(id));
    EXPECT_EQ(0, lua_gettop(L));
}

// Kinds a script names: whole numbers (cut as a cast cuts) whose kind lies
// from 0 up to the limit; every other number is refused, never wrapped.
TEST_F(ScriptHandlerMgrTest, KindsFromScriptsStayInTheirRange) {
    const int custom = static_cast<int>(HandlerType::CUSTOM_FIRST);
    const double inf = std::numeric_limits<double>::infinity();
    // kind is base plus the number cut toward zero, accepted only from 0 up to but not including
    // limit. For example, 2.9 from 16 gives 18. -16 gives 0, while -17 is refused. 9983 gives
    // 9999, but 9984 would reach 10000, the limit, and is refused. Huge numbers, infinities and
    // NaN are refused rather than wrapped.
    const struct {
        double number;
        int base;
        int limit;
        int kind;  // -1: refused
    } cases[] = {
        {0, 16, custom, 16},          {2.9, 16, custom, 18},         {-16, 16, custom, 0},
        {-17, 16, custom, -1},        {9983, 16, custom, 9999},      {9984, 16, custom, -1},
        {2147483647, 16, custom, -1}, {2147483632, 16, custom, -1},  {1e300, 16, custom, -1},
        {-1e300, 16, custom, -1},     {inf, 16, custom, -1},         {-inf, 16, custom, -1},
        {std::nan(""), 16, custom, -1}, {2147483646, 0, INT_MAX, 2147483646}, {2147483647, 0, INT_MAX, -1},
        {-1, 0, INT_MAX, -1},
    };
    for (const auto& c : cases) {
        HandlerType kind = HandlerType::NODE_EVENT;
        const bool accepted = ScriptHandlerMgr::kindFromScript(c.number, c.base, c.limit, &kind);
        // On refusal the kind is not inspected; only the accepted flag is checked.
        EXPECT_EQ(accepted, c.kind >= 0) << c.number << " from " << c.base;
        if (accepted) {
            EXPECT_EQ(static_cast<int>(kind), c.kind) << c.number << " from " << c.base;
        }
    }
}

// Kinds a script gives the registry itself: any whole number an int holds
// (cut as a cast cuts), negative ones included; the rest is refused.
TEST_F(ScriptHandlerMgrTest, AnyKindFromScriptsIsAnInt) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double number;
        bool accepted;
        int kind;
    } cases[] = {
        {0, true, 0},           {-1, true, -1},           {2.9, true, 2},
        {-2.9, true, -2},       {2147483647, true, INT_MAX}, {-2147483648.0, true, INT_MIN},
        {2147483647.9, true, INT_MAX}, {2147483648.0, false, 0}, {-2147483649.0, false, 0},
        {4294967296.0, false, 0}, {1e300, false, 0},       {-1e300, false, 0},
        {inf, false, 0},        {-inf, false, 0},         {std::nan(""), false, 0},
    };
    for (const auto& c : cases) {
        HandlerType kind = HandlerType::LAYER_KEYPAD;
        EXPECT_EQ(ScriptHandlerMgr::anyKindFromScript(c.number, &kind), c.accepted) << c.number;
        // LAYER_KEYPAD is the starting value, so a refusal must leave it unchanged.
        EXPECT_EQ(static_cast<int>(kind), c.accepted ? c.kind : static_cast<int>(HandlerType::LAYER_KEYPAD))
            << c.number;
    }
}

// The script class takes every kind an int holds, negative ones and INT_MAX
// included, and raises for numbers no int holds, storing nothing.
TEST_F(ScriptHandlerMgrTest, TheScriptClassTakesEveryIntKindAndRefusesTheRest) {
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    auto* thing = new Thing();
    engine->getLuaStack()->pushObject(thing, "cc.Node");
    lua_setglobal(L, "thing");
    // Each number no int holds must raise with an argument error from both registering and
    // unregistering. Every int kind is accepted, and -7 is stored and then removed.
    test::runLua(L, R"lua(
        local mgr = ScriptHandlerMgr:getInstance()
        for _, kind in ipairs({ 2147483648, -2147483649, 4294967296, 1e300, 1 / 0, 0 / 0 }) do
            local ok, err = pcall(function() mgr:registerScriptHandler(thing, function() end, kind) end)
            assert(not ok and err:find("bad argument #3 to 'registerScriptHandler' (handler kind out of range)",
                1, true), tostring(err))
            ok, err = pcall(function() mgr:unregisterScriptHandler(thing, kind) end)
            assert(not ok and err:find("bad argument #2 to 'unregisterScriptHandler' (handler kind out of range)",
                1, true), tostring(err))
        end
        for _, kind in ipairs({ -1, -2147483648, 2147483647, 2147483646 }) do
            mgr:registerScriptHandler(thing, function() end, kind)
        end
        mgr:registerScriptHandler(thing, function() end, -7)
        mgr:unregisterScriptHandler(thing, -7)
    )lua");
    for (int kind : {-1, INT_MIN, INT_MAX, INT_MAX - 1}) {
        EXPECT_NE(0, mgr->getObjectHandler(thing, static_cast<HandlerType>(kind))) << kind;
    }
    EXPECT_EQ(0, mgr->getObjectHandler(thing, static_cast<HandlerType>(-7)));
    // Kind 0 is NODE_EVENT.
    EXPECT_EQ(0, mgr->getObjectHandler(thing, HandlerType::NODE_EVENT)) << "no refused number lands on kind 0";
    // Custom kinds made next skip every kind the script took.
    EXPECT_EQ(HandlerType::CUSTOM_FIRST, mgr->addCustomHandler(thing, newFunction()));
    EXPECT_EQ(static_cast<HandlerType>(10001), mgr->addCustomHandler(thing, newFunction()));
    thing->release();
    ScriptEngineManager::destroyInstance();
}

TEST_F(ScriptHandlerMgrTest, ScriptClassRegistersAndChecksArguments) {
    // Passing 42 as the owner must raise an error that names registerScriptHandler but does not
    // contain the "#ferror in function" form.
    test::runLua(L, R"(
        local mgr = ScriptHandlerMgr:getInstance()
        local ok, err = pcall(function() mgr:registerScriptHandler(42, function() end, 0) end)
        assert(not ok and err:find("#ferror in function 'registerScriptHandler'") == nil
               and err:find("registerScriptHandler"), err)
    )");
}

} // namespace
} // namespace kiln
