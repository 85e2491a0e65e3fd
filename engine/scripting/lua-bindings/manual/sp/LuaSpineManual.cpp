// Additions to "sp.SkeletonAnimation": creation from files, the four
// animation-state callbacks as Lua functions, the blend function and the
// animation calls with their optional arguments.
#include "scripting/lua-bindings/manual/sp/LuaSpineManual.h"

#include <string>
#include <typeinfo>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "core/Types.h"
#include "editor-support/spine/AnimationState.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/LuaValue.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "scripting/lua-bindings/manual/sp/LuaSkeletonAnimation.h"

namespace kiln {

namespace {

// The Lua type that these functions are added to and under which created nodes are pushed.
constexpr const char* kSkeletonAnimation = "sp.SkeletonAnimation";
// A spine handler kind is SPINE_START plus the event number 0 to 3, in the order of kEventNames.
constexpr int kFirstSpineHandler = static_cast<int>(ScriptHandlerMgr::HandlerType::SPINE_START);
// Indexed by event number, so 0 is start and 3 is event; the name becomes the type field of the
// callback table.
const char* const kEventNames[] = {"start", "end", "complete", "event"};

// No range check happens here; both callers first keep number within 0 to 3.
ScriptHandlerMgr::HandlerType handlerKind(int number) {
    return static_cast<ScriptHandlerMgr::HandlerType>(kFirstSpineHandler + number);
}

// sp.SkeletonAnimation:create(skeletonFile, atlasFile [, scale])
int create(lua_State* L) {
    return bind::framed(L, [&](bind::BindError& err) -> int {
        // argc leaves out argument 1, the class, so create(skeleton, atlas) counts 2.
        const int argc = lua_gettop(L) - 1;
        if (argc != 2 && argc != 3) {
            return err.count("'createWithFile'", argc, 2,
                             "%s function of SkeletonAnimation has wrong number of arguments: %d, was expecting %d\n");
        }
        const std::string skeletonFile = bind::textOrEmpty(L, 2);
        const std::string atlasFile = bind::textOrEmpty(L, 3);
        float scale = 1;
        if (argc == 3) {
            // A non-number scale becomes 0, not the default 1; only an omitted scale keeps 1.
            scale = lua_isnumber(L, 4) ? static_cast<float>(lua_tonumber(L, 4)) : 0.0f;
        }
        LuaSkeletonAnimation* node = LuaSkeletonAnimation::createWithFile(skeletonFile.c_str(), atlasFile.c_str(), scale);
        // A failed load answers nil to the script instead of raising an error.
        if (!node) {
            lua_pushnil(L);
            return 1;
        }
        // The node is pushed with its _ID and _luaID under the sp.SkeletonAnimation type.
        toluafix_pushusertype_ccobject(L, static_cast<int>(node->_ID), &node->_luaID, node, kSkeletonAnimation);
        return 1;
    });
}

int registerSpineEventHandler(lua_State* L) {
    return bind::framed(L, [&](bind::BindError& err) -> int {
        tolua_Error record;
        if (!tolua_isusertype(L, 1, kSkeletonAnimation, 0, &record) ||
            !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &record) || !tolua_isnumber(L, 3, 0, &record) ||
            !tolua_isnoobj(L, 4, &record)) {
            return err.toluaError("#ferror in function 'registerSpineEventHandler'.", record);
        }
        auto* node = luaconv::toNative<spine::SkeletonAnimation>(tolua_tousertype(L, 1, nullptr));
        // clampToInt32 keeps a number too large for int from overflowing before the range test.
        const int number = kiln::luaconv::clampToInt32(tolua_tonumber(L, 3, 0));
        // A null node or an out-of-range number returns before the function is referenced, so no
        // reference id is made for it.
        if (!node || number < 0 || number > 3) {
            return 0;
        }
        const int handler = toluafix_ref_function(L, 2, 0);
        // Each case installs a listener that captures the node pointer and handler id and calls
        // executeSpineEvent with its event number. Only complete passes loopCount, and only event
        // passes the spEvent.
        switch (number) {
        case 0:
            node->setStartListener([node, handler](int trackIndex) {
                executeSpineEvent(node, handler, 0, trackIndex, 0, nullptr);
            });
            break;
        case 1:
            node->setEndListener([node, handler](int trackIndex) {
                executeSpineEvent(node, handler, 1, trackIndex, 0, nullptr);
            });
            break;
        case 2:
            node->setCompleteListener([node, handler](int trackIndex, int loopCount) {
                executeSpineEvent(node, handler, 2, trackIndex, loopCount, nullptr);
            });
            break;
        default:
            node->setEventListener([node, handler](int trackIndex, spine::spEvent* event) {
                executeSpineEvent(node, handler, 3, trackIndex, 0, event);
            });
            break;
        }
        // Recording the handler under the node lets removeObjectHandler find it here, and lets the
        // LuaSkeletonAnimation destructor find it through removeObjectAllHandlers.
        ScriptHandlerMgr::getInstance()->addObjectHandler(node, handler, handlerKind(number));
        return 0;
    });
}

int unregisterSpineEventHandler(lua_State* L) {
    return bind::framed(L, [&](bind::BindError& err) -> int {
        tolua_Error record;
        if (!tolua_isusertype(L, 1, kSkeletonAnimation, 0, &record) || !tolua_isnumber(L, 2, 0, &record) ||
            !tolua_isnoobj(L, 3, &record)) {
            return err.toluaError("#ferror in function 'unregisterSpineEventHandler'.", record);
        }
        auto* node = luaconv::toNative<spine::SkeletonAnimation>(tolua_tousertype(L, 1, nullptr));
        const int number = kiln::luaconv::clampToInt32(tolua_tonumber(L, 2, 0));
        // A number outside the four kinds names no handler: nothing goes.
        if (node && number >= 0 && number <= 3) {
            ScriptHandlerMgr::getInstance()->removeObjectHandler(node, handlerKind(number));
        }
        return 0;
    });
}

int setBlendFunc(lua_State* L) {
    return bind::withSelf<spine::SkeletonAnimation>(
        L, kSkeletonAnimation, "setBlendFunc", [&](spine::SkeletonAnimation* node, int argc, bind::BindError& err) {
            // argc counts the arguments after self, so node:setBlendFunc(src, dst) counts 2.
            if (argc != 2) {
                return err.count("'setBlendFunc'", argc, 2, bind::kCountManual);
            }
            int src = 0;
            int dst = 0;
            // Both factors must convert; if either one fails, the blend function is left
            // unchanged.
            if (luaval_to_int32(L, 2, &src, "sp.SkeletonAnimation:setBlendFunc") &&
                luaval_to_int32(L, 3, &dst, "sp.SkeletonAnimation:setBlendFunc")) {
                node->setBlendFunc(BlendFunc{static_cast<unsigned>(src), static_cast<unsigned>(dst)});
            }
            return 0;
        });
}

int addAnimation(lua_State* L) {
    return bind::withSelf<spine::SkeletonAnimation>(
        L, kSkeletonAnimation, "addAnimation", [&](spine::SkeletonAnimation* node, int argc, bind::BindError& err) {
            // Takes three or four arguments: track, name, loop and an optional delay that stays 0
            // when omitted.
            if (argc != 3 && argc != 4) {
                return err.count("addAnimation", argc, 3, bind::kCountInstance);
            }
            int trackIndex = 0;
            std::string name;
            bool loop = false;
            double delay = 0;
            // The conversions run in order and stop at the first failure, and then no animation is
            // added.
            bool ok = luaval_to_int32(L, 2, &trackIndex, "sp.SkeletonAnimation:addAnimation") &&
                      luaval_to_std_string(L, 3, &name, "sp.SkeletonAnimation:addAnimation") &&
                      luaval_to_boolean(L, 4, &loop, "sp.SkeletonAnimation:addAnimation");
            if (ok && argc == 4) {
                ok = luaval_to_number(L, 5, &delay, "sp.SkeletonAnimation:addAnimation");
            }
            if (ok) {
                // delay is read as a double and narrowed to float for the call.
                node->addAnimation(trackIndex, name, loop, static_cast<float>(delay));
            }
            return 0;
        });
}

int setAnimation(lua_State* L) {
    return bind::withSelf<spine::SkeletonAnimation>(
        L, kSkeletonAnimation, "setAnimation", [&](spine::SkeletonAnimation* node, int argc, bind::BindError& err) {
            if (argc != 3) {
                return err.count("setAnimation", argc, 3, bind::kCountInstance);
            }
            int trackIndex = 0;
            std::string name;
            bool loop = false;
            if (luaval_to_int32(L, 2, &trackIndex, "sp.SkeletonAnimation:setAnimation") &&
                luaval_to_std_string(L, 3, &name, "sp.SkeletonAnimation:setAnimation") &&
                luaval_to_boolean(L, 4, &loop, "sp.SkeletonAnimation:setAnimation")) {
                // The track's animation is replaced only when track, name and loop all converted;
                // otherwise the call does nothing.
                node->setAnimation(trackIndex, name, loop);
            }
            return 0;
        });
}

} // namespace

// Builds the table that a spine callback receives and calls the handler with it as the only
// argument.
void executeSpineEvent(spine::SkeletonAnimation* node, int handler, int kind, int trackIndex, int loopCount,
                       spine::spEvent* event) {
    // Handler 0 means none is set, and kinds outside 0 to 3 have no name in kEventNames, so both
    // return before any lookup.
    if (!node || handler == 0 || kind < 0 || kind > 3) {
        return;
    }
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    if (!stack || !stack->getLuaState()) {
        return;
    }
    // The animation name comes from the track's current entry when the callback runs. An empty
    // track, or an entry with no animation or name, gives the empty string.
    const spine::spTrackEntry* entry = spine::spAnimationState_getCurrent(node->getState(), trackIndex);
    const char* animation = entry && entry->animation && entry->animation->name ? entry->animation->name : "";

    LuaValueDict table;
    table["type"] = LuaValue::stringValue(kEventNames[kind]);
    table["trackIndex"] = LuaValue::intValue(trackIndex);
    table["animation"] = LuaValue::stringValue(animation);
    // loopCount is kept only for complete events; every other kind reports 0, whatever the
    // listener passed.
    table["loopCount"] = LuaValue::intValue(kind == 2 ? loopCount : 0);
    // eventData is added only for kind 3 with a non-null event, and its name and string fall back
    // to empty strings.
    if (kind == 3 && event) {
        LuaValueDict eventData;
        eventData["name"] = LuaValue::stringValue(event->data && event->data->name ? event->data->name : "");
        eventData["intValue"] = LuaValue::intValue(event->intValue);
        eventData["floatValue"] = LuaValue::floatValue(event->floatValue);
        eventData["stringValue"] = LuaValue::stringValue(event->stringValue ? event->stringValue : "");
        table["eventData"] = LuaValue::dictValue(eventData);
    }
    // Inside enter, the dictionary is pushed as the single argument of the handler call.
    stack->enter([&] {
        stack->pushLuaValueDict(table);
        return stack->executeFunctionByHandler(handler, 1);
    });
}

} // namespace kiln

// Adds the manual functions to sp.SkeletonAnimation, then registers LuaSkeletonAnimation's runtime
// type name against that Lua type name.
int register_all_kiln_spine_manual(lua_State* L) {
    // A null state does nothing and answers 0.
    if (!L) {
        return 0;
    }
    static const luaL_Reg additions[] = {
        {"create", kiln::create},
        {"registerSpineEventHandler", kiln::registerSpineEventHandler},
        {"unregisterSpineEventHandler", kiln::unregisterSpineEventHandler},
        {"setBlendFunc", kiln::setBlendFunc},
        {"addAnimation", kiln::addAnimation},
        {"setAnimation", kiln::setAnimation},
        {nullptr, nullptr},
    };
    kiln::bind::addFunctions(L, kiln::kSkeletonAnimation, additions);
    kiln::registerLuaType(typeid(kiln::LuaSkeletonAnimation).name(), "SkeletonAnimation", kiln::kSkeletonAnimation);
    return 0;
}

// When _G is a table, runs the generated spine bindings and then these additions, in that order.
int register_spine_module(lua_State* L) {
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_kiln_spine(L);
        register_all_kiln_spine_manual(L);
    }
    // Pops the _G value pushed above, table or not, so the stack is left as it was.
    lua_pop(L, 1);
    return 1;
}
