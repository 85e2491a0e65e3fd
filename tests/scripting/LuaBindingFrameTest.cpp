// The binding frame: errors raised only once the frame's C++ objects are gone
// (recorded errors, guarded pushes and reads, the engine's asserts), kept
// errors ending with their call at the protected boundaries, the list of
// generated modules, the log line of modules not built yet, and the stack
// check of debug builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "core/AutoreleasePool.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "support/LogCapture.h"
#include "support/LuaTestState.h"

namespace kiln {
namespace {

// Counts its destructions: a C++ object a Lua error must not jump past.
int s_destroyed = 0;
struct Tracked {
    std::string text = std::string(64, 'x');  // owns heap memory
    ~Tracked() { ++s_destroyed; }
};

class LuaBindingFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_destroyed = 0;
        bind::forgetKept();
        L = luaL_newstate();
        luaL_openlibs(L);
        toluafix_open(L);
    }
    void TearDown() override { lua_close(L); }

    void define(const char* name, lua_CFunction fn) {
        kiln::bind::pushFunction(L, name, fn);
        lua_setglobal(L, name);
    }

    // Runs `code` protected: "ok" or the error text without the chunk's
    // position ('[string "..."]:1: ') when it has one.
    std::string call(const std::string& code) {
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            size_t position = message.rfind("[string", 0) == 0 ? message.find("]:") : std::string::npos;
            if (position != std::string::npos) {
                size_t colon = message.find(": ", position);
                return colon == std::string::npos ? message : message.substr(colon + 2);
            }
            return message;
        }
        return "ok";
    }

    // The global "gone": a handle whose object is gone, a box of a
    // registered type holding null.
    void defineGone() {
        tolua_open(L);
        tolua_usertype(L, "cc.Thing");
        *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = nullptr;
        luaL_getmetatable(L, "cc.Thing");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "gone");
    }

    lua_State* L = nullptr;
};

TEST_F(LuaBindingFrameTest, RecordedErrorsAreRaisedAfterTheLocalsAreGone) {
    struct Row {
        const char* name;
        lua_CFunction fn;
        const char* message;
    };
    const Row rows[] = {
        {"count",
         [](lua_State* s) {
             return bind::run(s, "count", [&](bind::BindError& err) {
                 Tracked alive;
                 return err.count("cc.Thing:count", lua_gettop(s), 2, bind::kCountInstance);
             });
         },
         "cc.Thing:count has wrong number of arguments: 1, was expecting 2 \n"},
        {"invalid",
         [](lua_State* s) {
             return bind::run(s, "invalid", [&](bind::BindError& err) {
                 Tracked alive;
                 return err.invalid("lua_kiln_Thing_invalid");
             });
         },
         "invalid arguments in function 'lua_kiln_Thing_invalid'"},
        {"formatted",
         [](lua_State* s) {
             return bind::run(s, "formatted", [&](bind::BindError& err) {
                 Tracked alive;
                 return err.formatted("invalid 'cobj' in function '%s'", "Thing:get");
             });
         },
         "invalid 'cobj' in function 'Thing:get'"},
        {"tolua",
         [](lua_State* s) {
             return bind::run(s, "tolua", [&](bind::BindError& err) {
                 Tracked alive;
                 tolua_Error record;
                 tolua_isnumber(s, 1, 0, &record);
                 return err.toluaError("#ferror in function 'tolua'.", record);
             });
         },
         nullptr},  // tolua++'s own text: compared with tolua_error's below
    };
    define("direct", [](lua_State* s) {
        tolua_Error record;
        tolua_isnumber(s, 1, 0, &record);
        tolua_error(s, "#ferror in function 'tolua'.", &record);
        return 0;
    });
    const std::string toluaText = call("direct({})");
    EXPECT_NE(toluaText.find("error in function 'tolua'."), std::string::npos) << toluaText;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        s_destroyed = 0;
        define(row.name, row.fn);
        EXPECT_EQ(call(std::string(row.name) + "({})"), row.message ? row.message : toluaText);
        EXPECT_EQ(s_destroyed, 1) << "the local was destroyed before the error left";
    }
}

TEST_F(LuaBindingFrameTest, AGoneObjectArgumentIsRaisedByItsOwnCallOnly) {
    defineGone();
    define("take", [](lua_State* s) {
        return bind::run(s, "take", [&](bind::BindError&) {
            Tracked alive;
            bind::storedArgument(s, 1);
            return 0;
        });
    });
    define("plain", [](lua_State* s) { return bind::run(s, "plain", [&](bind::BindError&) { return 0; }); });

    EXPECT_EQ(call("take(gone)"), "invalid argument #1 (cc.Thing) in function 'take': the object is gone");
    EXPECT_EQ(s_destroyed, 1) << "the local was destroyed before the error left";
    EXPECT_EQ(call("take(nil)"), "ok") << "nil is no gone object";
    EXPECT_EQ(call("plain()"), "ok") << "nothing is left pending by a raised note";

    // A reader used outside any binding (engine code reading a result) notes
    // the gone object; no later binding raises that note.
    lua_getglobal(L, "gone");
    bind::storedArgument(L, -1);
    lua_pop(L, 1);
    EXPECT_TRUE(bind::goneArgumentNoted());
    EXPECT_EQ(call("plain()"), "ok");
    EXPECT_FALSE(bind::errorPending()) << "the stale note was dropped";
    EXPECT_EQ(call("take(gone)"), "invalid argument #1 (cc.Thing) in function 'take': the object is gone");
}

TEST_F(LuaBindingFrameTest, AGuardedPushThatFailsRaisesOnceTheValueIsGone) {
    define("pushes", [](lua_State* s) {
        return bind::run(s, "pushes", [&](bind::BindError& err) {
            Tracked value;
            bool fail = lua_toboolean(s, 1) != 0;
            return bind::resultBy<true>(s, err, [&](lua_State* inner) {
                if (fail) {
                    luaL_error(inner, "no room for %s", "the value");
                }
                lua_pushstring(inner, value.text.c_str());
            });
        });
    });
    EXPECT_EQ(call("assert(pushes(false) == string.rep('x', 64))"), "ok");
    EXPECT_EQ(s_destroyed, 1);
    EXPECT_EQ(call("pushes(true)"), "no room for the value");
    EXPECT_EQ(s_destroyed, 2);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaBindingFrameTest, AGuardedReadRunsTheValuesMetamethodsAndStopsAtItsError) {
    define("reads", [](lua_State* s) {
        return bind::run(s, "reads", [&](bind::BindError& err) {
            Tracked alive;
            Vec2 point;
            bool ok = bind::argGuarded(s, err, 1, [&](lua_State* inner, int at) { return bind::arg(inner, at, &point); });
            if (err.kind == bind::BindError::Rethrow) {
                return -1;
            }
            lua_pushnumber(s, ok ? point.x + point.y : -1);
            return 1;
        });
    });
    EXPECT_EQ(call("assert(reads({x = 1, y = 2}) == 3)"), "ok");
    EXPECT_EQ(call("assert(reads(setmetatable({}, {__index = function(_, k) return k == 'x' and 5 or 6 end})) == 11)"),
              "ok");
    s_destroyed = 0;
    EXPECT_EQ(call("reads(setmetatable({}, {__index = function() error('no fields', 0) end}))"), "no fields");
    EXPECT_EQ(s_destroyed, 1);
    // An absent value reads as the count says, without a protected call.
    EXPECT_EQ(call("assert(reads() == -1)"), "ok");
}

TEST_F(LuaBindingFrameTest, AnEngineAssertIsRaisedByTheFrameTheCallReturnsTo) {
    // The engine asserts deep inside a member call; the Lua error leaves from
    // the binding frame, after the frame's objects are gone, and the script
    // stops at that call.
    bind::deferAssert(L, "ASSERT FAILED ON LUA EXECUTE: x > 0");
    bind::takeAssert(nullptr);
    define("member", [](lua_State* s) {
        return bind::run(s, "member", [&](bind::BindError&) {
            Tracked alive;
            bind::deferAssert(s, "ASSERT FAILED ON LUA EXECUTE: x > 0");
            lua_pushnumber(s, 1);
            return 1;
        });
    });
    EXPECT_EQ(call("member(); reached = true"), "ASSERT FAILED ON LUA EXECUTE: x > 0");
    EXPECT_EQ(s_destroyed, 1);
    lua_getglobal(L, "reached");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    EXPECT_FALSE(bind::assertPending());
}

// What the collector runs in the middle of a binding (a finalizer calling
// other bindings) keeps its errors to itself: the outer call still raises its
// own kept error, and each nested call answers as it would alone.
TEST_F(LuaBindingFrameTest, ABindingTheCollectorRunsInsideAnotherKeepsItsErrorsApart) {
    defineGone();
    define("take", [](lua_State* s) {
        return bind::run(s, "take", [&](bind::BindError&) {
            bind::storedArgument(s, 1);
            return 0;
        });
    });
    define("plain", [](lua_State* s) { return bind::run(s, "plain", [&](bind::BindError&) { return 0; }); });
    define("asserts", [](lua_State* s) {
        return bind::run(s, "asserts", [&](bind::BindError&) {
            bind::deferAssert(s, "the inner assert");
            return 0;
        });
    });
    // outer(kind, gone): keeps its own error, then lets the collector run the
    // finalizers waiting (each calls the bindings above), then returns.
    define("outer", [](lua_State* s) {
        return bind::run(s, "outer", [&](bind::BindError&) {
            Tracked alive;
            if (std::string(lua_tostring(s, 1)) == "gone") {
                bind::storedArgument(s, 2);
            } else {
                bind::deferAssert(s, "the outer assert");
            }
            lua_gc(s, LUA_GCCOLLECT, 0);
            return 0;
        });
    });
    ASSERT_EQ(call(R"(
        function finalized(work)
            local p = newproxy(true)
            getmetatable(p).__gc = work
        end
        function innerCalls()
            heard = {}
            finalized(function()
                heard[#heard + 1] = select(2, pcall(take, gone)) or "ok"
                heard[#heard + 1] = select(2, pcall(plain)) or "ok"
                heard[#heard + 1] = select(2, pcall(asserts)) or "ok"
                heard[#heard + 1] = select(2, pcall(take, gone)) or "ok"
            end)
        end)"),
              "ok");
    const std::string takeGone = "invalid argument #1 (cc.Thing) in function 'take': the object is gone";
    const std::string heardAlone = takeGone + "|ok|the inner assert|" + takeGone;
    struct Row {
        const char* kind;
        std::string outerRaises;
    };
    const Row rows[] = {
        {"gone", "invalid argument #2 (cc.Thing) in function 'outer': the object is gone"},
        {"assert", "the outer assert"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(call(std::string("innerCalls(); outer('") + row.kind + "', gone)"), row.outerRaises);
        EXPECT_EQ(call("assert(#heard == 4, 'the finalizer ran'); heard = table.concat(heard, '|')"), "ok");
        lua_getglobal(L, "heard");
        EXPECT_EQ(std::string(lua_tostring(L, -1) ? lua_tostring(L, -1) : "?"), heardAlone);
        lua_pop(L, 1);
        EXPECT_FALSE(bind::errorPending()) << "nothing is left for a later call";
        EXPECT_EQ(call("plain()"), "ok");
    }
}

// A guarded push or read hands its value back whatever the collector runs in
// the middle: finalizers making guarded pushes of their own, many times over.
TEST_F(LuaBindingFrameTest, GuardedValuesSurviveFinalizersThatMakeGuardedCalls) {
    define("named", [](lua_State* s) {
        return bind::run(s, "named", [&](bind::BindError& err) {
            std::string name = std::string("name:") + std::to_string(lua_tointeger(s, 1));
            return bind::result<true>(s, err, std::move(name));
        });
    });
    define("sum", [](lua_State* s) {
        return bind::run(s, "sum", [&](bind::BindError& err) {
            std::vector<int> values;
            bind::argGuarded(s, err, 1, [&](lua_State* inner, int at) { return bind::arg(inner, at, &values); });
            if (err.kind == bind::BindError::Rethrow) {
                return -1;
            }
            int total = 0;
            for (int v : values) {
                total += v;
            }
            return bind::result<true>(s, err, std::to_string(total));
        });
    });
    EXPECT_EQ(call(R"(
        collectgarbage("setpause", 100)
        collectgarbage("setstepmul", 400)
        local wrong = 0
        for i = 1, 20000 do
            local p = newproxy(true)
            getmetatable(p).__gc = function()
                if named(7) ~= "name:7" then wrong = wrong + 1 end
                if sum({ 1, 2 }) ~= "3" then wrong = wrong + 1 end
            end
            if named(i) ~= "name:" .. i then wrong = wrong + 1 end
            if sum({ i, 1, { i } }) ~= tostring(i + 1) then wrong = wrong + 1 end
        end
        collectgarbage()
        assert(wrong == 0, "wrong answers: " .. wrong)
    )"),
              "ok");
}

// A binding's printed message is its own: a finalizer that makes the same
// call with other values while the first call's error waits does not change
// it.
TEST_F(LuaBindingFrameTest, APrintedMessageBelongsToItsOwnCall) {
    // sized(n, collect): fails with "size n", letting the collector run the
    // finalizers waiting before its error is raised when `collect` is set.
    define("sized", [](lua_State* s) {
        return bind::run(s, "sized", [&](bind::BindError& err) {
            const int n = static_cast<int>(lua_tointeger(s, 1));
            const int answer = err.printed("size %d", n);
            if (lua_toboolean(s, 2)) {
                lua_gc(s, LUA_GCCOLLECT, 0);
            }
            return answer;
        });
    });
    EXPECT_EQ(call(R"(
        local wrong = {}
        for i = 1, 50 do
            local p = newproxy(true)
            getmetatable(p).__gc = function() pcall(sized, 9, false) end
            p = nil
            local ok, message = pcall(sized, i, true)
            if ok or message ~= "size " .. i then wrong[#wrong + 1] = tostring(message) end
        end
        assert(#wrong == 0, table.concat(wrong, ", "))
    )"),
              "ok");
}

// What a binding kept (a gone argument's note) ends with its call however
// the call ends: here a Lua error jumps past the binding's frame, and lands
// at a protected call, a resume, or a library function that catches errors,
// of the script host's state. No later call raises that note or pays for it,
// and a later gone argument is raised as its own.
class KeptErrorBoundaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        bind::forgetKept();
        stack = LuaStack::create();
        stack->retain();
        L = stack->getLuaState();
        luaopen_lua_extensions(L);
        luaopen_lua_extensions_more(L);
        tolua_usertype(L, "cc.Thing");
        *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = nullptr;
        luaL_getmetatable(L, "cc.Thing");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "gone");
        // take(value, fields): notes `value` when it is gone, then reads
        // fields.x, which may raise past the binding.
        define("take", [](lua_State* s) {
            return bind::run(s, "take", [&](bind::BindError&) {
                bind::storedArgument(s, 1);
                if (lua_istable(s, 2)) {
                    lua_getfield(s, 2, "x");
                    lua_pop(s, 1);
                }
                return 0;
            });
        });
        // pushes(value): notes `value` when it is gone, then pushes its
        // result while the collector runs the finalizers waiting.
        define("pushes", [](lua_State* s) {
            return bind::run(s, "pushes", [&](bind::BindError&) {
                bind::storedArgument(s, 1);
                lua_gc(s, LUA_GCCOLLECT, 0);
                lua_pushstring(s, "pushed");
                return 1;
            });
        });
        // second(number, value): its second argument noted as a "cc.Other".
        define("second", [](lua_State* s) {
            return bind::run(s, "second", [&](bind::BindError&) {
                bind::storedArgument(s, 2, "cc.Other");
                return 0;
            });
        });
        define("plain", [](lua_State* s) {
            return bind::run(s, "plain", [&](bind::BindError&) {
                lua_pushnumber(s, 42);
                return 1;
            });
        });
        lua_pushcfunction(L, [](lua_State* s) {
            lua_pushboolean(s, bind::errorPending());
            return 1;
        });
        lua_setglobal(L, "kept");
        ASSERT_EQ(run(R"(
            json = require("cjson")
            socket = require("socket")
            strict = setmetatable({}, { __index = function(_, k) error("no field " .. k, 0) end })
            tryStrict = setmetatable({}, { __index = function(_, k) socket.try(nil, "no field " .. k) end })
            function finalized(work)
                local p = newproxy(true)
                getmetatable(p).__gc = work
            end
            function jump() take(gone, strict) end
            function sound() soundAnswer = plain() end
            function own() second(1, gone) end
            answer = "ready")"),
                  "ready");
    }
    void TearDown() override {
        stack->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void define(const char* name, lua_CFunction fn) {
        bind::pushFunction(L, name, fn);
        lua_setglobal(L, name);
    }

    // Runs `code` as the host runs a script string: the global `answer`.
    std::string run(const std::string& code) {
        lua_pushnil(L);
        lua_setglobal(L, "answer");
        stack->executeString(code.c_str());
        lua_getglobal(L, "answer");
        std::string answer = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no answer)";
        lua_pop(L, 1);
        return answer;
    }

    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

TEST_F(KeptErrorBoundaryTest, AKeptErrorEndsWithTheCallAnErrorJumpedPast) {
    struct Row {
        const char* name;
        // context(f): runs f there; answers f's fate (false and the error
        // when it raised).
        const char* context;
        // What leaves a note behind a Lua error there.
        const char* jump = "jump";
    };
    const Row rows[] = {
        {"pcall", "function(f) return pcall(f) end"},
        {"xpcall", "function(f) return xpcall(f, function(m) return m end) end"},
        {"a coroutine that dies", "function(f) return coroutine.resume(coroutine.create(f)) end"},
        {"coroutine.wrap", "function(f) return pcall(coroutine.wrap(f)) end"},
        {"a finalizer raising while a binding pushes",
         "function(f) finalized(f) return pcall(pushes, gone) end"},
        {"the safe JSON encoder, a finalizer raising inside",
         "function(f) collectgarbage() finalized(f) return json.encode(data) end"},
        {"a load, a finalizer raising inside",
         "function(f) collectgarbage() finalized(f) return loadstring('return 1') end"},
        {"socket.protect", "function(f) return socket.protect(f)() end",
         "function() take(gone, tryStrict) end"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(run(std::string(R"(
            local context, jump = )") + row.context + ", " + row.jump + R"(
            data = { 1, 2 }
            collectgarbage("setpause", 0)
            collectgarbage("setstepmul", 100000)
            local stayed = 0
            for _ = 1, 20 do
                context(jump)
                if kept() then stayed = stayed + 1 end
            end
            soundAnswer = nil
            context(sound)
            local function last(...) return (select(select("#", ...), ...)) end
            local message = last(pcall(context, own))
            collectgarbage("setpause", 200)
            collectgarbage("setstepmul", 200)
            answer = ("kept after %d of 20|sound call %s|%s"):format(stayed, tostring(soundAnswer),
                tostring(message):gsub("^.-:%d+: ", ""))
        )"),
                  "kept after 0 of 20|sound call 42|"
                  "invalid argument #2 (cc.Other) in function 'second': the object is gone");
        EXPECT_FALSE(bind::errorPending());
    }
}

// A resume Lua refuses runs nothing, so it drops nothing: here a binding
// running in a coroutine notes a gone argument, then reads a later argument
// whose lookup resumes a coroutine that cannot be resumed (the running one,
// the one that resumed it, a dead one), by coroutine.resume or a wrapped
// coroutine's function, and the binding still raises its own note.
TEST_F(KeptErrorBoundaryTest, ARefusedResumeDropsNothing) {
    struct Row {
        const char* name;
        // wake(): what the later argument's lookup calls.
        const char* wake;
    };
    const Row rows[] = {
        {"resuming the running coroutine", "function() coroutine.resume(coroutine.running()) end"},
        {"resuming the coroutine that resumed this one",
         "function() coroutine.resume(coroutine.create(function() coroutine.resume(outer) end)) end"},
        {"resuming a dead coroutine", "function() coroutine.resume(dead) end"},
        {"the running coroutine's wrapped function", "function() pcall(self) end"},
        {"a wrapped function of the coroutine that resumed this one",
         "function() coroutine.wrap(function() pcall(self) end)() end"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(run(std::string(R"(
            local wake = )") + row.wake + R"(
            dead = coroutine.create(function() end)
            coroutine.resume(dead)
            local lookup = setmetatable({}, { __index = function() wake() return 1 end })
            local function body() outer = coroutine.running() return pcall(take, gone, lookup) end
            local results = {}
            self = coroutine.wrap(function() results = { body() } end)
            self()
            local viaWrap = tostring(results[2])
            local _, _, message = coroutine.resume(coroutine.create(body))
            answer = viaWrap .. "|" .. tostring(message) .. "|" .. tostring(kept()))"),
                  "invalid argument #1 (cc.Thing) in function 'take': the object is gone|"
                  "invalid argument #1 (cc.Thing) in function 'take': the object is gone|false");
    }
}

TEST(LuaStackAssertTest, AnAssertNoFrameRaisedFailsTheScriptCall) {
    LuaStack* stack = LuaStack::create();
    ASSERT_NE(stack, nullptr);
    // (The stack's own state has the engine's modules and traceback set-up.)
    lua_State* L = stack->getLuaState();
    lua_pushlightuserdata(L, stack);
    lua_pushcclosure(L, [](lua_State* s) -> int {
        static_cast<LuaStack*>(lua_touserdata(s, lua_upvalueindex(1)))->handleAssert("kept");
        return 0;
    }, 1);
    lua_setglobal(L, "raw_assert");
    test::runLua(L, "function __G__TRACKBACK__(m) last = m end");
    lua_getglobal(L, "raw_assert");
    EXPECT_EQ(stack->executeFunction(0), 0) << "the call failed";
    lua_getglobal(L, "last");
    EXPECT_STREQ(lua_tostring(L, -1), "ASSERT FAILED ON LUA EXECUTE: kept");
    lua_pop(L, 1);
    EXPECT_FALSE(bind::assertPending()) << "nothing is left for a later call";
    // The stack is autoreleased: the pool closes it.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(LuaModulesTest, EveryGeneratedModuleIsListedWithItsTable) {
    const bind::BindingModule* cc = nullptr;
    int count = 0;
    for (const bind::BindingModule* m = bind::bindingModules(); m->name; ++m) {
        ++count;
        EXPECT_NE(m->registerModule, nullptr) << m->name;
        EXPECT_NE(m->manifest(), nullptr) << m->name;
        if (std::string(m->name) == "cc") {
            cc = m;
        }
    }
    ASSERT_NE(cc, nullptr);
    EXPECT_GE(count, 1);
    EXPECT_STREQ(cc->table, "cc");
    EXPECT_EQ(cc->registerModule, &register_all_kiln);
    EXPECT_EQ(bind::bindingManifest("cc"), cc->manifest());
    EXPECT_EQ(bind::bindingManifest("no such module"), nullptr);
}

TEST(LuaModulesTest, AModuleNotBuiltYetSaysSoOnceAndMakesNothing) {
    test::LogCapture log;
    lua_State* L = luaL_newstate();
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    EXPECT_EQ(bind::moduleMissing(L, "register_all_kiln_test_later"), 0);
    EXPECT_EQ(bind::moduleMissing(L, "register_all_kiln_test_later"), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_close(L);
    int told = 0;
    for (const std::string& line : log.lines()) {
        told += line.find("register_all_kiln_test_later: this module is not built yet") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(told, 1);
}

#ifndef NDEBUG
TEST(LuaStackCheckDeathTest, ABindingThatLeavesAValueBehindStopsDebugBuilds) {
    EXPECT_DEATH(
        {
            lua_State* L = luaL_newstate();
            kiln::bind::pushFunction(L, "leaky", [](lua_State* s) {
                lua_pushnumber(s, 1);
                lua_pushnumber(s, 2);
                return 1;
            });
            lua_call(L, 0, 0);
        },
        "leaky: the Lua stack held 0 values on entry and 2 on return with 1 results");
}
#endif

} // namespace
} // namespace kiln
