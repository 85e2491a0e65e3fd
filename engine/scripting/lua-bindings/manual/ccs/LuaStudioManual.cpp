// Additions to the armature classes of "ccs": the animation's movement and
// frame callbacks and the asynchronous data load as Lua functions, and the
// bone's ignore flag under its getter's other name. The studio module's entry
// point registers the generated classes, then these (with the timeline
// additions of LuaStudioTimelineManual.cpp).
#include <string>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "core/Scheduler.h"
#include "core/Vector.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/Bone.h"
#include "scripting/lua-bindings/manual/ccs/LuaArmatureWrapper.h"
#include "scripting/lua-bindings/manual/ccs/LuaStudioTimelineManual.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln {

namespace {

constexpr const char* kStudioAnimation = "ccs.ArmatureAnimation";
constexpr const char* kStudioDataManager = "ccs.ArmatureDataManager";
constexpr const char* kStudioBone = "ccs.Bone";
// All three armature callbacks share this handler kind. The first payload number tells them apart:
// 0 for a movement, 1 for a frame and 2 for load progress.
constexpr auto kArmatureKind = ScriptHandlerMgr::HandlerType::ARMATURE_EVENT;

// Hands one armature event to the script function kept under the wrapper.
void deliverArmatureEvent(LuaArmatureWrapper* wrapper, int eventType, void* details) {
    // Events that arrive after the script engine is gone are dropped.
    LuaEngine* engine = LuaEngine::peekInstance();
    if (!engine || !wrapper) {
        return;
    }
    // The payload and details live on the caller's stack frame, so handleEvent has to use them
    // before this function returns.
    ArmatureEventPayload payload{eventType, details};
    ObjectScriptData data(wrapper, &payload);
    engine->handleEvent(kArmatureKind, &data);
}

// A wrapper holding the function at `index` (id 0 for a value that is not a
// function), or null when none could be made.
LuaArmatureWrapper* wrapFunction(lua_State* L, int index, int* handler) {
    *handler = toluafix_ref_function(L, index, 0);
    // The wrapper is autoreleased, so it lives on only while a holder keeps it. The callbacks
    // below keep it in a Vector, and the loader takes it as its target.
    LuaArmatureWrapper* wrapper = LuaArmatureWrapper::create();
    // The function is tied to the wrapper, and the wrapper's destructor removes it.
    if (wrapper && *handler != 0) {
        ScriptHandlerMgr::getInstance()->addObjectHandler(wrapper, *handler, kArmatureKind);
    } else if (*handler != 0) {
        LuaEngine::peekInstance()->removeScriptHandler(*handler);
        *handler = 0;
    }
    return wrapper;
}

int studioSetMovementEventCallFunc(lua_State* L) {
    return bind::withSelf<kilnstudio::ArmatureAnimation>(
        L, kStudioAnimation, "setMovementEventCallFunc",
        [&](kilnstudio::ArmatureAnimation* animation, int argc, bind::BindError& err) -> int {
            if (argc != 1) {
                return err.count("'setMovementEventCallFunc' function of ArmatureAnimation", argc, 1,
                                 bind::kCountManual);
            }
            int handler = 0;
            // The lambda copies this Vector, so the wrapper lives as long as the callback is
            // installed. Replacing the callback drops the copy, which frees the wrapper and,
            // through its destructor, the script function.
            Vector<LuaArmatureWrapper*> keep;
            if (LuaArmatureWrapper* wrapper = wrapFunction(L, 2, &handler)) {
                keep.pushBack(wrapper);
            }
            animation->setMovementEventCallFunc(
                [handler, keep](kilnstudio::Armature* armature, kilnstudio::MovementEventType type,
                                const std::string& movementID) {
                    // A non-function argument still installs this callback, but the callback then
                    // does nothing, which in effect silences movement events from scripts.
                    if (handler == 0 || keep.empty()) {
                        return;
                    }
                    // The details hold the movement's armature, its type as a number and the
                    // movement id.
                    ArmatureMovementDetails details{armature, static_cast<int>(type), movementID};
                    deliverArmatureEvent(keep.at(0), 0, &details);
                });
            return 0;
        });
}

int studioSetFrameEventCallFunc(lua_State* L) {
    return bind::withSelf<kilnstudio::ArmatureAnimation>(
        L, kStudioAnimation, "setFrameEventCallFunc",
        [&](kilnstudio::ArmatureAnimation* animation, int argc, bind::BindError& err) -> int {
            if (argc != 1) {
                return err.count("'setFrameEventCallFunc' function of ArmatureAnimation", argc, 1,
                                 bind::kCountManual);
            }
            int handler = 0;
            // The same keep-alive scheme as the movement callback: the lambda's Vector copy holds
            // the wrapper.
            Vector<LuaArmatureWrapper*> keep;
            if (LuaArmatureWrapper* wrapper = wrapFunction(L, 2, &handler)) {
                keep.pushBack(wrapper);
            }
            animation->setFrameEventCallFunc([handler, keep](kilnstudio::Bone* bone, const std::string& name,
                                                             int originFrameIndex, int currentFrameIndex) {
                if (handler == 0 || keep.empty()) {
                    return;
                }
                ArmatureFrameDetails details{bone, name, originFrameIndex, currentFrameIndex};
                // Event number 1 marks a frame event. The details give the bone, the event name
                // and both frame indices.
                deliverArmatureEvent(keep.at(0), 1, &details);
            });
            return 0;
        });
}

// (image, property list, configuration, function) or (configuration, function).
int studioAddArmatureFileInfoAsync(lua_State* L) {
    return bind::withSelf<kilnstudio::ArmatureDataManager>(
        L, kStudioDataManager, "addArmatureFileInfoAsync",
        [&](kilnstudio::ArmatureDataManager* manager, int argc, bind::BindError& err) -> int {
            if (argc != 2 && argc != 4) {
                // The count error reports 4 as expected, even though 2 is also accepted.
                return err.count("'addArmatureFileInfoAsync' function of ArmatureDataManager", argc, 4,
                                 bind::kCountManual);
            }
            std::string files[3];
            // With argc 2 there is one name (the configuration) and the function is at index 3.
            // With argc 4 there are three names at indexes 2 to 4 and the function is at index 5.
            const int names = argc - 1;
            for (int i = 0; i < names; ++i) {
                if (!luaval_to_std_string(L, 2 + i, &files[i], "ccs.ArmatureDataManager:addArmatureFileInfoAsync")) {
                    return err.invalid("addArmatureFileInfoAsync");
                }
            }
            int handler = 0;
            LuaArmatureWrapper* wrapper = wrapFunction(L, 2 + names, &handler);
            // When no wrapper can be made, no load is started and nothing is reported to the
            // script.
            if (!wrapper) {
                return 0;
            }
            // The loader calls this member on the wrapper with the done share, and the wrapper
            // passes it to the script as event number 2.
            const SEL_SCHEDULE progress = KILN_SCHEDULE_SELECTOR(LuaArmatureWrapper::addArmatureFileInfoAsyncCallback);
            if (argc == 4) {
                manager->addArmatureFileInfoAsync(files[0], files[1], files[2], wrapper, progress);
            } else {
                manager->addArmatureFileInfoAsync(files[0], wrapper, progress);
            }
            return 0;
        });
}

int studioSetIgnoreMovementBoneData(lua_State* L) {
    return bind::withSelf<kilnstudio::Bone>(
        L, kStudioBone, "setIgnoreMovementBoneData",
        [&](kilnstudio::Bone* bone, int argc, bind::BindError& err) -> int {
            if (argc != 1) {
                return err.count("'setIgnoreMovementBoneData' function of Bone ", argc, 1, bind::kCountManual);
            }
            // Any value other than nil or false turns the flag on.
            bone->setIgnoreMovementBoneData(lua_toboolean(L, 2) != 0);
            return 0;
        });
}

int studioGetIgnoreMovementBoneData(lua_State* L) {
    return bind::withSelf<kilnstudio::Bone>(
        L, kStudioBone, "getIgnoreMovementBoneData",
        [&](kilnstudio::Bone* bone, int argc, bind::BindError& err) -> int {
            if (argc != 0) {
                return err.count("'getIgnoreMovementBoneData' function of Bone ", argc, 0, bind::kCountManual);
            }
            lua_pushboolean(L, bone->getIgnoreMovementBoneData() ? 1 : 0);
            return 1;
        });
}

} // namespace

} // namespace kiln

int register_all_kiln_editor_studio_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    static const luaL_Reg animation[] = {
        {"setMovementEventCallFunc", kiln::studioSetMovementEventCallFunc},
        {"setFrameEventCallFunc", kiln::studioSetFrameEventCallFunc},
        {nullptr, nullptr},
    };
    static const luaL_Reg dataManager[] = {
        {"addArmatureFileInfoAsync", kiln::studioAddArmatureFileInfoAsync},
        {nullptr, nullptr},
    };
    static const luaL_Reg bone[] = {
        {"setIgnoreMovementBoneData", kiln::studioSetIgnoreMovementBoneData},
        {"getIgnoreMovementBoneData", kiln::studioGetIgnoreMovementBoneData},
        {nullptr, nullptr},
    };
    // Each only where its class table exists.
    kiln::bind::addFunctions(L, kiln::kStudioAnimation, animation);
    kiln::bind::addFunctions(L, kiln::kStudioDataManager, dataManager);
    kiln::bind::addFunctions(L, kiln::kStudioBone, bone);
    // The timeline additions are registered together with the armature ones, so one call covers
    // all of "ccs".
    register_all_kiln_studio_timeline_manual(L);
    return 0;
}

int register_kilnstudio_module(lua_State* L) {
    if (!L) {
        return 0;
    }
    // _G is pushed only to check that the state is usable. Registration happens only when _G is a
    // table.
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The generated classes come first, because the manual additions that follow are put into
        // their tables.
        register_all_kiln_studio(L);
        register_all_kiln_csloader(L);
        register_all_kiln_editor_studio_manual(L);
        register_all_kiln_csloader_manual(L);
        lua_register_kiln_editor_studio_CustomGUIReader(L);
    }
    // _G is popped in both branches, so the stack ends as it started.
    lua_pop(L, 1);
    return 1;
}
