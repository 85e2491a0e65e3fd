// The protected calls the script host gives scripts (pcall, xpcall,
// coroutine.resume and coroutine.wrap in place of the base library's) answer
// exactly as the base library's do: results, errors, messages and positions.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "scripting/lua-bindings/manual/host/LuaProtectedCalls.h"

namespace kiln {
namespace {

// What `code` answers, as text: every value it returns, or its error.
std::string answerOf(bool replaced, const std::string& code) {
    // Each call gets its own state, so the replaced and base runs cannot affect each other.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (replaced) {
        bind::installProtectedCalls(L);
    }
    // show puts the value count first, so trailing nils count; "return 1, nil" reads "2 | 1 |
    // nil". Tables print as "table" because tostring of a table gives an address that differs
    // between states.
    const std::string whole = R"(
        local function show(...)
            local parts = { tostring(select("#", ...)) }
            for i = 1, select("#", ...) do
                local v = select(i, ...)
                parts[#parts + 1] = type(v) == "table" and "table" or tostring(v)
            end
            return table.concat(parts, " | ")
        end
        local function run() )" + code + R"( end
        return show(run())
    )";
    std::string answer;
    // The chunk name "=case" makes error positions read the same in both runs. A load or run
    // failure becomes "error: " plus its message, or "?" when the error value is not a string.
    if (luaL_loadbuffer(L, whole.c_str(), whole.size(), "=case") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        answer = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    } else {
        // show always returns a string, so the top value is text here.
        answer = lua_tostring(L, -1);
    }
    lua_close(L);
    return answer;
}

TEST(LuaProtectedCallsTest, TheyAnswerAsTheBaseLibrarysDo) {
    // The cases cover pcall and xpcall with odd arguments, error levels and non-string error
    // values, failing handlers, tracebacks, resuming dead, running and mutually resuming
    // coroutines, wrap errors, yields across pcall, deep nesting and long value lists crossing a
    // wrap boundary.
    const char* cases[] = {
        "return pcall(function(...) return ... end, 1, nil, 3)",
        "return pcall(error, 'plain')",
        "return pcall(error, {})",
        "return pcall(error)",
        "return pcall(function() error('at two', 2) end)",
        "return pcall(function() local x; return x.y end)",
        "return pcall(pcall)",
        "return pcall()",
        "local p = pcall; return p()",
        "return xpcall(function() error('x') end, function(m) return 'handled: ' .. m end)",
        "return xpcall(function() return 1, 2 end, print)",
        "return xpcall(function() error('x') end, function() error('again') end)",
        "return pcall(xpcall, print)",
        "return pcall(function() return debug.traceback('here') end)",
        "return xpcall(function() error('deep') end, debug.traceback)",
        "return pcall(coroutine.resume, 1)",
        "local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b) return c * 2 end)\n"
        "local r = { coroutine.resume(co, 1, 2) }\n"
        "return r[1], r[2], coroutine.resume(co, 5), coroutine.resume(co), coroutine.status(co)",
        "local co = coroutine.create(function() error('inside') end)\n"
        "return coroutine.resume(co), coroutine.status(co)",
        "local co = coroutine.create(function() error({}) end)\nreturn coroutine.resume(co)",
        "local co\nco = coroutine.create(function() return coroutine.resume(co) end)\nreturn coroutine.resume(co)",
        "local a, b\n"
        "a = coroutine.create(function() return coroutine.resume(b) end)\n"
        "b = coroutine.create(function() return coroutine.resume(a) end)\n"
        "return coroutine.resume(a)",
        "return pcall(coroutine.wrap, print)",
        "return pcall(coroutine.wrap, 1)",
        "return pcall(coroutine.wrap)",
        "local f = coroutine.wrap(function(a) local b = coroutine.yield(a) return b, 'end' end)\n"
        "return f(1), f(2)",
        "local f = coroutine.wrap(function() error('boom') end)\nreturn pcall(f)",
        "local f = coroutine.wrap(function() error('boom') end)\nreturn pcall(function() f() end)",
        "local f = coroutine.wrap(function() error({}) end)\nreturn pcall(function() f() end)",
        "local f = coroutine.wrap(function() error() end)\nreturn pcall(function() f() end)",
        "local f = coroutine.wrap(function() end)\nf()\nreturn pcall(function() f() end)",
        "return pcall(coroutine.wrap(function() pcall(coroutine.yield, 1) end))",
        "return coroutine.resume(coroutine.create(function() return pcall(coroutine.yield, 1) end))",
        "local function down(n) if n == 0 then return 'bottom' end\n"
        "  return select(2, coroutine.resume(coroutine.create(down), n - 1)) end\n"
        "return pcall(down, 250)",
        "local function down(n) if n == 0 then return 'bottom' end return select(2, pcall(down, n - 1)) end\n"
        "return pcall(down, 250)",
        "local function down(n) if n == 0 then return 'bottom' end return coroutine.wrap(down)(n - 1) end\n"
        "return pcall(down, 250)",
        "local f\nf = coroutine.wrap(function() return f() end)\nreturn pcall(f)",
        "local a\nlocal b = coroutine.wrap(function() return a() end)\n"
        "a = coroutine.wrap(function() return b() end)\nreturn pcall(a)",
        "local f = coroutine.wrap(function(...) return select('#', ...), ... end)\nreturn f(nil, 2, nil)",
        "local f = coroutine.wrap(function() coroutine.yield(1, nil, 3) end)\nreturn f()",
        "local f = coroutine.wrap(function() error(42) end)\nreturn pcall(f)",
        "local f = coroutine.wrap(function() error(42, 0) end)\nreturn pcall(function() return f() end)",
        "local t = {}\nfor i = 1, 7990 do t[i] = i end\n"
        "local f = coroutine.wrap(function(...) return select('#', ...) end)\nreturn f(unpack(t))",
        "local f = coroutine.wrap(function() local t = {} for i = 1, 7990 do t[i] = i end return unpack(t) end)\n"
        "return select('#', f())",
        "local co = coroutine.create(function() end)\ncoroutine.resume(co)\nreturn coroutine.resume(co)",
        "local co\nco = coroutine.create(function() return coroutine.resume(coroutine.running()) end)\n"
        "return coroutine.resume(co)",
    };
    for (const char* code : cases) {
        // On a mismatch gtest prints the code of the case that failed.
        SCOPED_TRACE(code);
        // The base library's answer, taken on a state without the replacement, is what the
        // replaced answer must equal.
        EXPECT_EQ(answerOf(true, code), answerOf(false, code));
    }
}

} // namespace
} // namespace kiln
