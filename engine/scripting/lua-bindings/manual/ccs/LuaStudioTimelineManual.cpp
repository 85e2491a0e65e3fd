// The timeline classes of "ccs" from scripts, beyond what the generated
// descriptions give: the last-frame and frame-event callbacks as Lua
// functions and the cache singleton as plain userdata.
#include "scripting/lua-bindings/manual/ccs/LuaStudioTimelineManual.h"

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

using kilnstudio::timeline::ActionTimeline;
using kilnstudio::timeline::ActionTimelineCache;
using kilnstudio::timeline::Frame;

namespace kiln {

namespace {

constexpr const char* kTimelineAction = "ccs.ActionTimeline";
constexpr const char* kTimelineCache = "ccs.ActionTimelineCache";

// The result can be null. Callbacks call this each time they fire instead of keeping a stack,
// because they may run after the engine is gone.
LuaStack* scriptStack() {
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

int timelineCacheGetInstance(lua_State* L) {
    return bind::run(L, "getInstance", [&](bind::BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 0) {
            return err.count("ccs.ActionTimelineCache:getInstance", argc, 0, bind::kCountStatic);
        }
        // A null cache gives nil to the script rather than an empty box.
        ActionTimelineCache* cache = ActionTimelineCache::getInstance();
        if (!cache) {
            lua_pushnil(L);
            return 1;
        }
        // The cache is pushed as plain userdata, not as a reference-counted box;
        // destroyActionTimelineCache forgets this userdata when the cache goes.
        tolua_pushusertype(L, cache, kTimelineCache);
        return 1;
    });
}

int timelineSetFrameEventCallFunc(lua_State* L) {
    return bind::withSelf<ActionTimeline>(
        L, kTimelineAction, "setFrameEventCallFunc",
        [&](ActionTimeline* timeline, int argc, bind::BindError& err) -> int {
            if (argc != 1) {
                return err.count("'setFrameEventCallFunc' function of ActionTimeline", argc, 1,
                                 bind::kCountManual);
            }
            // A non-function gives id 0, and nothing is registered for it. The callback below
            // still replaces any earlier one and then ignores every frame.
            const int handler = toluafix_ref_function(L, 2, 0);
            if (handler != 0) {
                // Released with the timeline.
                ScriptHandlerMgr::getInstance()->addCustomHandler(timeline, handler);
            }
            // The handler id is copied into the callback, which calls the script function with the
            // frame as its only argument; a null frame is skipped.
            timeline->setFrameEventCallFunc([handler](Frame* frame) {
                LuaStack* stack = scriptStack();
                if (handler == 0 || !stack || !frame) {
                    return;
                }
                stack->enter([&] {
                    object_to_luaval<Frame>(stack->getLuaState(), "ccs.Frame", frame);
                    return stack->executeFunctionByHandler(handler, 1);
                });
            });
            return 0;
        });
}

} // namespace

namespace bind {

// Each time the timeline reaches its last frame, the function runs with no arguments and its
// results are not read.
void setTimelineLastFrameCall(lua_State*, ActionTimeline* timeline, int handler) {
    timeline->setLastFrameCallFunc([handler]() {
        LuaEngine* engine = LuaEngine::getInstance();
        if (engine && engine->getLuaStack()) {
            engine->getLuaStack()->executeFunctionByHandler(handler, 0);
        }
    });
}

// The userdata is forgotten by the cache's address, so that address is taken before the cache is
// destroyed.
void destroyActionTimelineCache(lua_State* L) {
    forgetPlainObject(L, ActionTimelineCache::getInstance(), kTimelineCache);
    ActionTimelineCache::destroyInstance();
}

} // namespace bind

} // namespace kiln

// Both tables are added to class tables made by the generated bindings, so this runs after them.
int register_all_kiln_studio_timeline_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    static const luaL_Reg cache[] = {
        {"getInstance", kiln::timelineCacheGetInstance},
        {nullptr, nullptr},
    };
    static const luaL_Reg action[] = {
        {"setFrameEventCallFunc", kiln::timelineSetFrameEventCallFunc},
        {nullptr, nullptr},
    };
    kiln::bind::addFunctions(L, kiln::kTimelineCache, cache);
    kiln::bind::addFunctions(L, kiln::kTimelineAction, action);
    return 0;
}
