// Bench host of the script-call benchmark (bench/script_calls.sh runs it):
// a headless director and the Lua engine as the client sets them up, and two
// helpers for the timing script, then the script itself.
//
//   script_calls_bench bench/script-calls/kiln.lua
//
// bench.now()    processor time of the process in seconds (double): the
//                script runs on one thread, and a shared machine's other
//                work does not count (the comparison scripts use os.clock,
//                the same clock)
// bench.drain()  ends a frame as the director does: the script yields, and
//                the host, outside any script call, empties the autorelease
//                pool and frees what script calls left for the frame's end
//                (ScriptCallScope::drain), then resumes the script
// bench.nodes(n) n nodes made and autoreleased from C++, never seen by
//                scripts (the script drains them): the object itself
// bench.pushed(n) the same, but each node is also handed to Lua the way a
//                binding returns it (and popped), so its death removes it from
//                the script host's registry as a created node's does: the
//                difference from bench.nodes is the registry work of one
//                object's life on the path `cc.Node:create()` takes
//
// The script runs as a coroutine, each stretch between two drains inside a
// script call (ScriptCallScope), as a game's handlers run in a frame: frees
// there wait for the frame's end, which a drain called from inside the
// script would never reach.
#include <cstdio>
#include <ctime>
#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/AutoreleasePool.h"
#include "core/ScriptCallScope.h"
#include "core/ScriptEngineManager.h"
#include "director/Director.h"
#include "director/GLViewImpl.h"
#include "director/RenderView.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"

namespace {

int now(lua_State* L) {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    lua_pushnumber(L, static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9);
    return 1;
}

// The end of a frame, outside any script call.
void endFrame() {
    kiln::PoolManager::getInstance()->getCurrentPool()->clear();
    kiln::ScriptCallScope::drain();
}

int drain(lua_State* L) { return lua_yield(L, 0); }

template <bool Push>
int makeNodes(lua_State* L) {
    const long n = static_cast<long>(luaL_checknumber(L, 1));
    for (long i = 0; i < n; ++i) {
        kiln::Node* node = kiln::Node::create();
        if (Push) {
            object_to_luaval<kiln::Node>(L, "cc.Node", node);
            lua_pop(L, 1);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: script_calls_bench SCRIPT.lua\n");
        return 2;
    }
    kiln::RenderView::Config config;
    std::unique_ptr<kiln::RenderView> view = kiln::RenderView::createHeadless(config);
    if (!view) {
        std::fprintf(stderr, "script_calls_bench: no headless GL surface\n");
        return 1;
    }
    kiln::Director* director = kiln::Director::getInstance();
    director->setOpenGLView(kiln::GLViewImpl::createWithEAGLView(view.get()));

    kiln::LuaEngine* engine = kiln::LuaEngine::getInstance();
    kiln::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    static const luaL_Reg helpers[] = {{"now", now}, {"drain", drain}, {"nodes", makeNodes<false>}, {"pushed", makeNodes<true>}, {nullptr, nullptr}};
    luaL_register(L, "bench", helpers);
    lua_pop(L, 1);

    // arg[0] is the script, as the stand-alone interpreter sets it.
    lua_newtable(L);
    lua_pushstring(L, argv[1]);
    lua_rawseti(L, -2, 0);
    lua_setglobal(L, "arg");
    // The script's coroutine stays on the main stack, which keeps it alive.
    lua_State* script = lua_newthread(L);
    int status = luaL_loadfile(script, argv[1]);
    while (status == 0 || status == LUA_YIELD) {
        {
            kiln::ScriptCallScope call;
            status = lua_resume(script, 0);
        }
        endFrame();
        if (status != LUA_YIELD) {
            break;
        }
    }
    if (status != 0) {
        std::fprintf(stderr, "script_calls_bench: %s\n", lua_tostring(script, -1));
    }
    lua_pop(L, 1);
    director->end();
    director->mainLoop();
    return status == 0 ? 0 : 1;
}
