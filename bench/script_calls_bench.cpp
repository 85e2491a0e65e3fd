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
// bench.drain()  empties the autorelease pool, as the end of a frame does
// bench.nodes(n) n nodes made, autoreleased and freed in batches of 10,000
//                from C++, never seen by scripts: the object itself
// bench.pushed(n) the same, but each node is also handed to Lua the way a
//                binding returns it (and popped), so its death removes it from
//                the script host's registry as a created node's does: the
//                difference from bench.nodes is the registry work of one
//                object's life on the path `cc.Node:create()` takes
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/AutoreleasePool.h"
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

int drain(lua_State*) {
    kiln::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

template <bool Push>
int makeNodes(lua_State* L) {
    const long n = static_cast<long>(luaL_checknumber(L, 1));
    for (long done = 0; done < n;) {
        const long batch = std::min<long>(10000, n - done);
        for (long i = 0; i < batch; ++i) {
            kiln::Node* node = kiln::Node::create();
            if (Push) {
                object_to_luaval<kiln::Node>(L, "cc.Node", node);
                lua_pop(L, 1);
            }
        }
        drain(L);
        done += batch;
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
    int status = luaL_loadfile(L, argv[1]);
    if (status == 0) {
        status = lua_pcall(L, 0, 0, 0);
    }
    if (status != 0) {
        std::fprintf(stderr, "script_calls_bench: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    drain(L);
    director->end();
    director->mainLoop();
    return status == 0 ? 0 : 1;
}
