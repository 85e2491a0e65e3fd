/*
 * Tests LuaStack on its own Lua state, which the fixture creates and retains in SetUp. TearDown
 * releases it and clears the current autorelease pool. Most tests push values directly and call
 * the stack's execute methods. They then check the integer each call answers and the stack height
 * it leaves behind, since callers rely on both. Error reporting runs through the script's global
 * __G__TRACKBACK__. The last three tests check that asserts and finalizers set off by engine code
 * count as script calls, so objects they free wait for ScriptCallScope::drain.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <functional>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/AutoreleasePool.h"
#include "core/ScriptCallScope.h"
#include "scripting/lua-bindings/manual/host/LuaLoader.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "scripting/lua-bindings/manual/host/xxtea.h"
#include "support/LogCapture.h"
#include "support/LuaTestState.h"
#include "support/TrackedRef.h"

namespace kiln {
namespace {

class LuaStackTest : public ::testing::Test {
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

    // Pushes a fresh function built from `body` and answers executeFunction(0).
    int callChunk(const std::string& body) {
        // The chunk must compile. Otherwise the error message would be on top and executeFunction
        // would treat it as the function.
        EXPECT_EQ(0, luaL_loadstring(L, body.c_str()));
        return stack->executeFunction(0);
    }

    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaStackTest, LoaderSitsSecondInPackageLoaders) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(&kiln_lua_loader, lua_tocfunction(L, -1));
    lua_pop(L, 1);
    // Five entries: preload, kiln_lua_loader, then the library's three file searchers.
    EXPECT_EQ(5u, lua_objlen(L, -1));  // preload, ours, then the library's three file searchers
    lua_pop(L, 2);
}

TEST_F(LuaStackTest, ExecuteFunctionAnswersTheResultAsAnInteger) {
    struct Case { const char* body; int expected; };
    // Booleans map to 1 or 0 and numbers are truncated toward zero (2.9 → 2, -3.5 → -3). Strings
    // and no result answer 0. Each call leaves an empty stack.
    for (Case c : {Case{"return 7", 7}, Case{"return true", 1}, Case{"return false", 0},
                   Case{"return 'text'", 0}, Case{"return", 0}, Case{"return 2.9", 2},
                   Case{"return -3.5", -3}}) {
        EXPECT_EQ(c.expected, callChunk(c.body)) << c.body;
        EXPECT_EQ(0, lua_gettop(L)) << c.body;
    }
    // A value that is not a function is popped with its arguments.
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    // With one argument the value below it (1) is taken as the function. It is not one, so both
    // values are popped and the call answers 0.
    EXPECT_EQ(0, stack->executeFunction(1));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaStackTest, ErrorsReachTheTracebackAndRestoreTheStack) {
    test::runLua(L, "caught = nil function __G__TRACKBACK__(msg) caught = msg return 'handled' end");
    lua_pushinteger(L, 99);  // something below the call must survive it
    // An error answers 0 and reaches the traceback function. The 99 below the call survives, so
    // the height is 1.
    EXPECT_EQ(0, callChunk("error('boom')"));
    EXPECT_EQ(1, lua_gettop(L));
    lua_getglobal(L, "caught");
    EXPECT_NE(std::string::npos, std::string(lua_tostring(L, -1)).find("boom"));
    lua_settop(L, 0);

    test::runLua(L, "__G__TRACKBACK__ = nil");
    // Without a traceback function the error still answers 0, and nothing is left on the stack.
    EXPECT_EQ(0, callChunk("error('again')"));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaStackTest, HandlersRunByIdAndEmptyTheStack) {
    test::runLua(L, "function twice(a, b) return a * b end");
    lua_getglobal(L, "twice");
    int id = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    ASSERT_GT(id, 0);

    lua_pushstring(L, "left over below the arguments");
    stack->pushInt(6);
    stack->pushInt(7);
    // 6 × 7 = 42. The string below the arguments is gone too, so a call by handler empties the
    // whole stack.
    EXPECT_EQ(42, stack->executeFunctionByHandler(id, 2));
    EXPECT_EQ(0, lua_gettop(L));

    // The copy is a second id for the same function and stays callable after the original id is
    // removed.
    int copy = stack->reallocateScriptHandler(id);
    EXPECT_NE(id, copy);
    stack->clean();
    stack->removeScriptHandler(id);
    stack->pushInt(1);
    // A removed id answers 0 and still pops its argument. Reallocating it answers -1.
    EXPECT_EQ(0, stack->executeFunctionByHandler(id, 1));
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ(-1, stack->reallocateScriptHandler(id));
    stack->pushInt(2);
    stack->pushInt(3);
    EXPECT_EQ(6, stack->executeFunctionByHandler(copy, 2));

    // The reader variant: results go to the reader, an unknown id answers 1 without a call.
    int got = 0;
    stack->pushInt(4);
    stack->pushInt(5);
    // The reader receives the state and the number of results; it must pop them itself. 4 × 5 = 20
    // reaches got, and the call answers 1.
    EXPECT_EQ(1, stack->executeFunction(copy, 2, 1, [&](lua_State* s, int n) {
        got = static_cast<int>(lua_tointeger(s, -1));
        lua_pop(s, n);
    }));
    EXPECT_EQ(20, got);
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ(1, stack->executeFunction(id, 0, 1, nullptr));
}

TEST_F(LuaStackTest, PrintIsSilentAndReleasePrintJoinsWithTabs) {
    test::LogCapture capture;
    test::runLua(L, "print('nothing', 1, {})");
    test::runLua(L, "release_print(1, nil, true, {}, 'x', 2.5, print)");
    test::runLua(L, "release_print()");
    ASSERT_EQ(2u, capture.lines().size());
    // print writes nothing. release_print joins its arguments with tabs, writes tables and
    // functions by their type names, and ends each line with a newline, even with no arguments.
    EXPECT_EQ("[LUA-print] 1\tnil\ttrue\ttable\tx\t2.5\tfunction\n", capture.lines()[0]);
    EXPECT_EQ("[LUA-print] \n", capture.lines()[1]);
}

TEST_F(LuaStackTest, StringsAndReloadAnswerAsScriptsDo) {
    lua_pushinteger(L, 1);
    // A syntax error answers 0 and leaves the integer pushed before the call, so the height is 1.
    EXPECT_EQ(0, stack->executeString("x = "));
    EXPECT_EQ(1, lua_gettop(L));
    stack->clean();
    EXPECT_EQ(3, stack->executeString("return 1 + 2"));
    // An empty or null module name makes reload answer 1.
    EXPECT_EQ(1, stack->reload(""));
    EXPECT_EQ(1, stack->reload(nullptr));
    EXPECT_EQ(0, stack->executeGlobalFunction("no_such_function"));
    test::runLua(L, "function answer() return 41 + 1 end");
    EXPECT_EQ(42, stack->executeGlobalFunction("answer"));
}

TEST_F(LuaStackTest, KeyAndSignSwitchDecipheringOnOnlyWhenComplete) {
    // Deciphering turns on only when key and sign both have non-zero lengths. The first two calls
    // each miss one of them.
    stack->setXXTEAKeyAndSign("key", 3, nullptr, 0);
    EXPECT_FALSE(stack->isDecipherEnabled());
    EXPECT_EQ(nullptr, stack->getXXTEAKey(nullptr));
    stack->setXXTEAKeyAndSign("key", 0, "XXTEA", 5);
    EXPECT_FALSE(stack->isDecipherEnabled());
    stack->setXXTEAKeyAndSign("secret", 6, "XXTEA", 5);
    int len = 0;
    // The key and sign are kept as byte spans with their lengths, read back through the length
    // out-parameter.
    EXPECT_EQ(0, std::memcmp("secret", stack->getXXTEAKey(&len), 6));
    EXPECT_EQ(6, len);
    EXPECT_EQ(0, std::memcmp("XXTEA", stack->getXXTEASign(&len), 5));
    EXPECT_EQ(5, len);
    stack->cleanupXXTEAKeyAndSign();
    EXPECT_EQ(nullptr, stack->getXXTEASign(&len));
}

std::string encipher(const std::string& plain, const std::string& key) {
    uint32_t n = 0;
    // The output is the sign followed by the n enciphered bytes, which is the layout luaLoadBuffer
    // checks for.
    std::unique_ptr<unsigned char[]> out(xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                                       static_cast<uint32_t>(plain.size()),
                                                       reinterpret_cast<const unsigned char*>(key.data()),
                                                       static_cast<uint32_t>(key.size()), &n));
    return "XXTEA" + std::string(reinterpret_cast<char*>(out.get()), n);
}

TEST_F(LuaStackTest, EncipheredChunksLoadAndDamagedOnesFail) {
    stack->setXXTEAKeyAndSign("secret", 6, "XXTEA", 5);
    std::string chunk = encipher("return 1", "secret");
    ASSERT_EQ(0, stack->luaLoadBuffer(L, chunk.data(), static_cast<int>(chunk.size()), "=enc"));
    EXPECT_EQ(1, stack->executeFunction(0));

    std::string damaged = chunk;
    // Index 8 is the fourth enciphered byte, past the 5-byte sign. Flipping one bit makes
    // deciphering fail with a "cannot decipher" message.
    damaged[8] ^= 0x01;
    EXPECT_NE(0, stack->luaLoadBuffer(L, damaged.data(), static_cast<int>(damaged.size()), "=enc"));
    EXPECT_NE(std::string::npos, std::string(lua_tostring(L, -1)).find("cannot decipher"));
    stack->clean();

    // Files shorter than the sign or without it load as they are.
    for (std::string plain : {std::string("return 2"), std::string("XX")}) {
        int status = stack->luaLoadBuffer(L, plain.data(), static_cast<int>(plain.size()), "=plain");
        // "return 2" has no sign and loads as plain Lua. "XX" is shorter than the sign, so it is
        // parsed as Lua text and fails with LUA_ERRSYNTAX.
        EXPECT_EQ(plain == "XX" ? LUA_ERRSYNTAX : 0, status);
        stack->clean();
    }
}

TEST_F(LuaStackTest, LuaValuesPushAsNestedTables) {
    LuaValueDict dict;
    dict["b"] = LuaValue::intValue(1);
    dict["a"] = LuaValue::arrayValue({LuaValue::booleanValue(true), LuaValue::stringValue("x")});
    LuaValue value = LuaValue::dictValue(dict);
    LuaValue copy = value;  // deep copy
    stack->pushLuaValue(copy);
    lua_setglobal(L, "v");
    // Dictionary keys become fields, and arrays become tables indexed from 1.
    test::runLua(L, "assert(v.b == 1 and #v.a == 2 and v.a[1] == true and v.a[2] == 'x')");
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaStackTest, HandleAssertRaisesOnlyInsideScriptCalls) {
    // Outside any script call handleAssert answers false and raises nothing.
    EXPECT_FALSE(stack->handleAssert("outside"));
    lua_pushlightuserdata(L, stack);
    lua_pushcclosure(L, [](lua_State* s) -> int {
        static_cast<LuaStack*>(lua_touserdata(s, lua_upvalueindex(1)))->handleAssert(nullptr);
        return 0;
    }, 1);
    lua_setglobal(L, "native_assert");
    test::runLua(L, "function __G__TRACKBACK__(m) last = m end");
    // The assert inside native_assert becomes an error, so the chunk's 5 is never answered. The
    // null message is reported as "unknown".
    EXPECT_EQ(0, callChunk("native_assert() return 5"));
    lua_getglobal(L, "last");
    EXPECT_STREQ("ASSERT FAILED ON LUA EXECUTE: unknown", lua_tostring(L, -1));
    lua_pop(L, 1);
}

// The report of an assert that no binding frame raised calls the script's own
// traceback function: a script call like any other, during which objects the
// script frees wait for the frame's end.
TEST_F(LuaStackTest, TheReportOfADeferredAssertIsAScriptCall) {
    lua_pushlightuserdata(L, stack);
    lua_pushcclosure(L, [](lua_State* s) -> int {
        static_cast<LuaStack*>(lua_touserdata(s, lua_upvalueindex(1)))->handleAssert("late");
        return 0;
    }, 1);
    lua_setglobal(L, "native_assert");
    lua_pushcfunction(L, [](lua_State* s) -> int {
        lua_pushboolean(s, ScriptCallScope::active());
        return 1;
    });
    lua_setglobal(L, "in_script_call");
    test::runLua(L, "function __G__TRACKBACK__(m) reported, inCall = m, in_script_call() end");
    callChunk("native_assert() return 5");
    lua_getglobal(L, "reported");
    EXPECT_STREQ("ASSERT FAILED ON LUA EXECUTE: late", lua_tostring(L, -1));
    lua_getglobal(L, "inCall");
    // The traceback function must itself run inside a ScriptCallScope.
    EXPECT_TRUE(lua_toboolean(L, -1)) << "the traceback function ran outside a script call";
    lua_pop(L, 2);
    EXPECT_FALSE(ScriptCallScope::active());
}

// The report of a deferred assert runs the script's traceback function, which
// may make a script call of its own that settles an assert of its own: each
// call reports its own text, whichever settles last.
TEST_F(LuaStackTest, AReportNamesItsOwnAssertWhateverItsTracebackCalls) {
    lua_pushlightuserdata(L, stack);
    lua_pushcclosure(L, [](lua_State* s) -> int {
        static_cast<LuaStack*>(lua_touserdata(s, lua_upvalueindex(1)))->handleAssert(lua_tostring(s, 1));
        return 0;
    }, 1);
    lua_setglobal(L, "native_assert");
    lua_pushlightuserdata(L, stack);
    lua_pushcclosure(L, [](lua_State* s) -> int {
        static_cast<LuaStack*>(lua_touserdata(s, lua_upvalueindex(1)))->executeString("native_assert('inner')");
        return 0;
    }, 1);
    lua_setglobal(L, "nested_call");
    // The traceback calls nested_call only for the outer message. The inner assert's report does
    // not call it again, so the nesting stops after one level.
    test::runLua(L, "function __G__TRACKBACK__(m) if m:find('outer') then nested_call() end end");
    test::LogCapture log;
    callChunk("native_assert('outer') return 5");
    // Each assert is logged exactly once, with its own text.
    EXPECT_EQ(log.count("[LUA ERROR] ASSERT FAILED ON LUA EXECUTE: outer"), 1);
    EXPECT_EQ(log.count("[LUA ERROR] ASSERT FAILED ON LUA EXECUTE: inner"), 1);
}

// The collector runs finalizers whenever engine code allocates in the state:
// while it pushes a handler's arguments or builds the table a GL node's draw
// handler gets, and in a collection it asks for. Such
// a finalizer is script code all the same: what it frees waits for the drain,
// as what a handler frees does, since the engine code entering the state may
// be walking it (the renderer walking the commands of the nodes it removes).
TEST_F(LuaStackTest, FinalizersThatEngineCodeSetsOffFreeAsScriptCallsDo) {
    lua_pushcfunction(L, [](lua_State* s) -> int {
        lua_pushboolean(s, ScriptCallScope::active());
        lua_setglobal(s, "freedInScriptCall");
        // The flag records whether a ScriptCallScope is active at the moment the finalizer runs,
        // before the Ref is released.
        static_cast<Ref*>(lua_touserdata(s, 1))->release();
        return 0;
    });
    lua_setglobal(L, "let_go");
    // A pause of 0 and step multiplier of 400 make the collector step on almost every allocation.
    // This lets ordinary pushes run finalizers.
    test::runLua(L, "collectgarbage('setpause', 0) collectgarbage('setstepmul', 400)");
    // Each entry allocates afresh: the collector steps only as the state grows.
    int serial = 0;
    struct Case {
        const char* entry;
        std::function<void()> enter;
    };
    const Case cases[] = {
        {"pushing arguments",
         [&] {
             for (int i = 0; i < 8; ++i) {
                 stack->pushString(("argument " + std::to_string(++serial)).c_str());
             }
             stack->clean();
         }},
        {"building a draw table",
         [&] {
             lua_newtable(L);
             for (int i = 0; i < 16; ++i) {
                 stack->pushFloat(static_cast<float>(i));
                 lua_rawseti(L, -2, i + 1);
             }
             stack->clean();
         }},
        {"a full collection", [&] { lua_gc(L, LUA_GCCOLLECT, 0); }},
    };
    for (const Case& c : cases) {
        std::vector<std::string> destroyed;
        // destroyed should receive "removed" once this Ref is freed, as the checks below expect.
        lua_pushlightuserdata(L, new testing::TrackedRef(&destroyed, "removed"));
        lua_setglobal(L, "removed");
        // The proxy is local to the chunk, so it becomes garbage as soon as the chunk ends. Its
        // __gc calls let_go.
        test::runLua(L, "freedInScriptCall = nil "
                        "local proxy = newproxy(true) "
                        "getmetatable(proxy).__gc = function() let_go(removed) end");
        bool ran = false;
        // The loop runs up to 10000 rounds of the entry until the finalizer is seen. Collection
        // timing depends on allocation, so one round is not enough.
        for (int round = 0; round < 10000 && !ran; ++round) {
            c.enter();
            lua_getglobal(L, "freedInScriptCall");
            ran = !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        ASSERT_TRUE(ran) << c.entry << ": the finalizer never ran";
        lua_getglobal(L, "freedInScriptCall");
        EXPECT_TRUE(lua_toboolean(L, -1)) << c.entry << ": the finalizer ran outside a script call";
        lua_pop(L, 1);
        EXPECT_TRUE(destroyed.empty()) << c.entry << ": freed under the engine code that set it off";
        // Nothing has been freed yet, so drain must free exactly this one object. Only after that
        // does destroyed hold "removed".
        EXPECT_EQ(ScriptCallScope::drain(), destroyed.empty() ? 1u : 0u) << c.entry;
        EXPECT_EQ(destroyed, std::vector<std::string>{"removed"}) << c.entry;
        EXPECT_FALSE(ScriptCallScope::active()) << c.entry;
    }
}

} // namespace
} // namespace kiln
