// The studio module's entry point on bare Lua states and on the script
// engine: the armature classes land in "ccs" with their type names, the
// hand-written additions join them, the entry point wants a global table, and
// the armature wrapper calls its function with the load progress and lets the
// function go when it dies.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "core/AutoreleasePool.h"
#include "core/ScriptEngineManager.h"
#include "editor-support/studio-files/scene/ComAudio.h"
#include "editor-support/studio-files/scene/SceneReader.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/Skin.h"
#include "editor-support/studio/armature/Tween.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "scripting/lua-bindings/manual/ccs/CustomGUIReader.h"
#include "scripting/lua-bindings/manual/ccs/LuaArmatureWrapper.h"
#include "scripting/lua-bindings/manual/ccs/LuaStudioTimelineManual.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln {
namespace {

// Runs code as a chunk and returns its top result as text, or "error: " followed by the Lua
// message when loading or running fails. lua_isstring also accepts numbers, so a returned 53 would
// come back as "53", while any other non-string value gives "(not a string)". The stack is emptied
// on both paths, so each call starts from zero.
std::string eval(lua_State* L, const std::string& code) {
    if (luaL_dostring(L, code.c_str()) != 0) {
        std::string message = std::string("error: ") + lua_tostring(L, -1);
        lua_settop(L, 0);
        return message;
    }
    std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
    lua_settop(L, 0);
    return result;
}

// Builds a fresh state with the standard libraries and the tolua fix-ups, then runs the core
// registration with the globals table pushed on top. No studio class is registered here, so each
// test can choose which studio registration to run.
lua_State* coreState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    register_all_kiln(L);
    lua_settop(L, 0);
    return L;
}

TEST(LuaStudioManualTest, TheEntryPointRegistersTheClassesAndTheirAdditions) {
    lua_State* L = coreState();
    // The entry point reports 1 and must leave nothing behind on the stack.
    EXPECT_EQ(register_kilnstudio_module(L), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    struct Row {
        const char* typeidName;
        const char* className;
        const char* luaType;
    };
    // Each row ties a class to its script type name. g_luaType is keyed by the compiler's typeid
    // name and g_typeCast by the plain class name, and both must give the same "ccs." name.
    const Row rows[] = {
        {typeid(kilnstudio::Armature).name(), "Armature", "ccs.Armature"},
        {typeid(kilnstudio::ArmatureAnimation).name(), "ArmatureAnimation", "ccs.ArmatureAnimation"},
        {typeid(kilnstudio::ArmatureDataManager).name(), "ArmatureDataManager", "ccs.ArmatureDataManager"},
        {typeid(kilnstudio::Bone).name(), "Bone", "ccs.Bone"},
        {typeid(kilnstudio::Skin).name(), "Skin", "ccs.Skin"},
        {typeid(kilnstudio::Tween).name(), "Tween", "ccs.Tween"},
        {typeid(kilnstudio::FrameData).name(), "FrameData", "ccs.FrameData"},
        {typeid(kilnstudio::ComAudio).name(), "ComAudio", "ccs.ComAudio"},
        {typeid(kilnstudio::SceneReader).name(), "SceneReader", "ccs.SceneReader"},
        {typeid(kilnstudio::timeline::ColorFrame).name(), "ColorFrame", "ccs.ColorFrame"},
        {typeid(kilnstudio::timeline::Timeline).name(), "Timeline", "ccs.Timeline"},
        {typeid(kilnstudio::timeline::ActionTimeline).name(), "ActionTimeline", "ccs.ActionTimeline"},
        {typeid(kilnstudio::timeline::ActionTimelineCache).name(), "ActionTimelineCache", "ccs.ActionTimelineCache"},
        {typeid(kilnstudio::CustomGUIReader).name(), "CustomGUIReader", "ccs.CustomGUIReader"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(g_luaType[row.typeidName], row.luaType) << row.className;
        EXPECT_EQ(g_typeCast[row.className], row.luaType) << row.className;
    }
    // Counts every key in ccs; 53 is the total the module puts there, so adding or dropping an
    // entry changes this number.
    EXPECT_EQ(eval(L, "local n = 0 for _ in pairs(ccs) do n = n + 1 end return tostring(n)"), "53");
    // rawget reads only the class table's own fields and skips any lookup through its metatable.
    // The last two checks therefore pass only when the functions sit on those classes themselves.
    EXPECT_EQ(eval(L, "return table.concat({type(ccs.ArmatureAnimation.setMovementEventCallFunc),"
                      "type(ccs.ArmatureAnimation.setFrameEventCallFunc),"
                      "type(ccs.ArmatureDataManager.addArmatureFileInfoAsync),"
                      "type(ccs.Bone.setIgnoreMovementBoneData), type(ccs.Bone.getIgnoreMovementBoneData),"
                      "type(rawget(ccs.ActionTimelineCache, 'getInstance')),"
                      "type(rawget(ccs.ActionTimeline, 'setFrameEventCallFunc'))}, ' ')"),
              "function function function function function function function");
    // A null state is refused with 0 by the entry point and by the additions.
    EXPECT_EQ(register_kilnstudio_module(nullptr), 0);
    EXPECT_EQ(register_all_kiln_editor_studio_manual(nullptr), 0);
    lua_close(L);
}

TEST(LuaStudioManualTest, NothingIsRegisteredWithoutTheGlobalTable) {
    lua_State* L = coreState();
    // Only the field named _G is cleared; the globals table stays reachable through
    // LUA_GLOBALSINDEX, which the lookup below relies on.
    ASSERT_EQ(luaL_dostring(L, "_G = nil"), 0);
    EXPECT_EQ(register_kilnstudio_module(L), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_getfield(L, LUA_GLOBALSINDEX, "ccs");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_close(L);

    // The additions alone make no class tables.
    L = coreState();
    // The additions report 0 on a state that holds only the core classes.
    EXPECT_EQ(register_all_kiln_editor_studio_manual(L), 0);
    EXPECT_EQ(eval(L, "return type(ccs)"), "nil");
    lua_close(L);
}

TEST(LuaStudioManualTest, TheWrapperReportsProgressAndLetsItsFunctionGo) {
    // Any engine left by another test is removed first, so the Lua engine singleton is the one
    // installed and its state is the one the wrapper calls into.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();

    // The returned function appends each progress value, formatted with two decimals, to the
    // global heard, so 0.25 is kept as "0.25" and 1.0 as "1.00".
    ASSERT_EQ(luaL_dostring(L, "heard = {} return function(p) heard[#heard + 1] = string.format('%.2f', p) end"), 0);
    // The function on top of the stack gets a reference id, and the assertion below requires it to
    // be nonzero.
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_settop(L, 0);
    ASSERT_NE(handler, 0);

    auto* wrapper = new LuaArmatureWrapper();
    wrapper->addArmatureFileInfoAsyncCallback(0.5f);  // no function yet: nothing
    // The handler is tied to this wrapper under the armature event type; only calls made after
    // this line reach the script.
    ScriptHandlerMgr::getInstance()->addObjectHandler(wrapper, handler, ScriptHandlerMgr::HandlerType::ARMATURE_EVENT);
    wrapper->addArmatureFileInfoAsyncCallback(0.25f);
    wrapper->addArmatureFileInfoAsyncCallback(1.0f);
    EXPECT_EQ(eval(L, "return table.concat(heard, ' ')"), "0.25 1.00");

    auto functionKept = [&]() {
        // Looks the id up in the registry table that maps reference ids to functions; a function
        // there means the reference is still held.
        lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
        lua_rawgeti(L, -1, handler);
        const bool kept = lua_isfunction(L, -1);
        lua_settop(L, 0);
        return kept;
    };
    EXPECT_TRUE(functionKept());
    // Releasing the wrapper's reference must also take its handler out of the mapping table.
    wrapper->release();
    EXPECT_FALSE(functionKept()) << "the wrapper's end releases its function";
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

// The generated timeline classes alone have no getInstance and the generated
// setFrameEventCallFunc; the hand-written additions add the one and replace
// the other.
TEST(LuaStudioManualTest, TheAdditionsCompleteTheTimelineClasses) {
    lua_State* L = coreState();
    // Only the generated studio classes are registered here, into the table found under _G, so the
    // additions' effect can be seen on its own.
    lua_getglobal(L, "_G");
    register_all_kiln_studio(L);
    lua_settop(L, 0);
    // The generated setFrameEventCallFunc is saved in the global generated before the additions
    // run, so it can be compared with what they leave behind.
    EXPECT_EQ(eval(L, "generated = ccs.ActionTimeline.setFrameEventCallFunc "
                      "return type(rawget(ccs.ActionTimelineCache, 'getInstance'))"),
              "nil");
    EXPECT_EQ(register_all_kiln_editor_studio_manual(L), 0);
    EXPECT_EQ(eval(L, "return type(rawget(ccs.ActionTimelineCache, 'getInstance'))"), "function");
    // Still a function but not the saved one, so the additions replaced the generated setter.
    EXPECT_EQ(eval(L, "return tostring(type(generated) == 'function' and "
                      "generated ~= ccs.ActionTimeline.setFrameEventCallFunc)"),
              "true");
    EXPECT_EQ(register_all_kiln_studio_timeline_manual(nullptr), 0);
    lua_close(L);
}

// The cache singleton reaches scripts, and the frame-event functions go with
// their timeline.
TEST(LuaStudioManualTest, TimelineAdditionsLetTheirFunctionsGoWithTheTimeline) {
    ScriptEngineManager::getInstance()->removeScriptEngine();
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    register_kilnstudio_module(L);
    // tolua.type shows that the singleton reaches the script typed as the cache class.
    EXPECT_EQ(eval(L, "return tolua.type(ccs.ActionTimelineCache:getInstance())"), "ccs.ActionTimelineCache");

    // Counts the functions held in the reference mapping table. lua_next walks it starting from a
    // nil key, and each value is popped so the key stays on top for the next step.
    auto functionsKept = [&]() {
        lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
        int count = 0;
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            count += lua_isfunction(L, -1) ? 1 : 0;
            lua_pop(L, 1);
        }
        lua_settop(L, 0);
        return count;
    };
    // retain gives the timeline a reference of its own, so it outlives the pool clear until the
    // script releases it.
    ASSERT_EQ(eval(L, "kept = ccs.ActionTimeline:create() kept:retain() return 'ok'"), "ok");
    // The count is taken as a baseline because the engine's table may already hold other
    // functions.
    const int before = functionsKept();
    // Two calls give two ids; the second is for print, a C function, and still counts.
    ASSERT_EQ(eval(L, "kept:setFrameEventCallFunc(function() end) kept:setFrameEventCallFunc(print) return 'ok'"), "ok");
    EXPECT_EQ(functionsKept(), before + 2) << "one id per call";
    ASSERT_EQ(eval(L, "kept:setFrameEventCallFunc(7) return 'ok'"), "ok");
    EXPECT_EQ(functionsKept(), before + 2) << "no id for a value that is no function";
    ASSERT_EQ(eval(L, "kept:release() kept = nil return 'ok'"), "ok");
    // Clearing the current pool drops the reference left by create, so after the script's release
    // the timeline ends here and both ids must be freed.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(functionsKept(), before) << "the timeline's end releases its functions";
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

} // namespace
} // namespace kiln
