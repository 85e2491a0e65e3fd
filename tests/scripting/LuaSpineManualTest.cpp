// The "sp" additions on the real script engine: skeleton nodes made from
// files written here, animations set from Lua and the four callbacks
// delivered as tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/ScriptEngineManager.h"
#include "director/Director.h"
#include "editor-support/spine/SkeletonAnimation.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/sp/LuaSkeletonAnimation.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

const char* const kSkeleton = R"({"bones":[{"name":"root"}],
  "slots":[{"name":"s","bone":"root","attachment":"box"}],
  "skins":{"default":{"s":{"box":{"type":"boundingbox","vertices":[0,0,1,0,1,1]}}}},
  "events":{"hit":{"int":4,"float":0.5,"string":"left"},"tick":{}},
  "animations":{
    "walk":{"bones":{"root":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":90}]}},
            "events":[{"time":0.25,"name":"hit","int":7},{"time":0.5,"name":"tick"}]},
    "idle":{"bones":{"root":{"rotate":[{"time":0,"angle":5},{"time":0.5,"angle":5}]}}}}})";

// Each test gets a fresh script engine with the sp module, a running scene, a temporary folder
// holding the skeleton and an empty atlas, and the Lua globals SKELETON, ATLAS and seen.
class LuaSpineManualTest : public ::testing::Test {
public:
    LuaSpineManualTest() {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        register_spine_module(L);

        Director* director = env.director();
        scene = Scene::create();
        director->runWithScene(scene);
        // One step after runWithScene, so the scripts' getRunningScene() answers this scene.
        env.step();

        char pattern[] = "/tmp/kiln-luaspine-XXXXXX";
        // If mkdtemp fails, folder stays empty.
        folder = mkdtemp(pattern) ? pattern : "";
        write("skeleton.json", kSkeleton);
        write("empty.atlas", "");
        // SKELETON and ATLAS are absolute paths into the temporary folder. seen starts empty for
        // the recorder's lines.
        run("SKELETON = '" + folder + "/skeleton.json'; ATLAS = '" + folder + "/empty.atlas'; seen = {}");
    }
    ~LuaSpineManualTest() override {
        // The nodes drop their script functions while the engine is there.
        scene->removeAllChildren();
        // The collection runs while the engine still exists, after the nodes have left the scene.
        lua_gc(L, LUA_GCCOLLECT, 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    void write(const std::string& name, const std::string& text) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << text;
    }

    // Runs a chunk; its error message, or "".
    std::string run(const std::string& code) {
        std::string error;
        if (luaL_dostring(L, code.c_str()) != 0) {
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        }
        // Both paths clear the whole stack, so no value from one chunk reaches the next.
        lua_settop(L, 0);
        return error;
    }

    // The value of a Lua expression as text.
    std::string eval(const std::string& expression) {
        // The expression is wrapped in tostring, so nil, booleans and numbers come back as text.
        // An error comes back as "error: " plus the message.
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != 0) {
            std::string error = std::string("error: ") + lua_tostring(L, -1);
            lua_settop(L, 0);
            return error;
        }
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, 0);
        return value;
    }

    // The node the script added to the scene last.
    spine::SkeletonAnimation* sceneNode() const {
        // The last child cast to a skeleton node. It answers nullptr if the scene has no children
        // or the last child is not a skeleton.
        return scene->getChildrenCount() ? dynamic_cast<spine::SkeletonAnimation*>(scene->getChildren().back())
                                         : nullptr;
    }

    // env is declared first, so it is built before the constructor body uses its director. It is
    // also destroyed after the destructor body has emptied the scene.
    test::DirectorTestEnv env;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    Scene* scene = nullptr;
    std::string folder;
};

// Records every callback table as one line.
const char* const kRecorder = R"(
    function record(e)
        local line = e.type .. " " .. e.trackIndex .. " " .. e.animation .. " " .. e.loopCount
        if e.eventData then
            local d = e.eventData
            line = line .. " " .. d.name .. " " .. d.intValue .. " " .. d.floatValue .. " [" .. d.stringValue .. "]"
        end
        seen[#seen + 1] = line
    end
    node = sp.SkeletonAnimation:create(SKELETON, ATLAS, 1)
    cc.Director:getInstance():getRunningScene():addChild(node)
    for kind = 0, 3 do node:registerSpineEventHandler(record, kind) end
)";

TEST_F(LuaSpineManualTest, ScriptsPlayAnimationsAndReceiveTables) {
    ASSERT_EQ(run(kRecorder), "");
    EXPECT_EQ(eval("tolua.type(node)"), "sp.SkeletonAnimation");
    EXPECT_EQ(eval("type(node.setPosition)"), "function") << "cc.Node's functions are inherited";
    ASSERT_NE(sceneNode(), nullptr);
    EXPECT_NE(dynamic_cast<LuaSkeletonAnimation*>(sceneNode()), nullptr);

    ASSERT_EQ(run("node:setAnimation(0, 'walk', false)"), "");
    // Stepping 5 × 0.25 = 1.25 s covers hit at 0.25 s, tick at 0.5 s and the completion at 1 s
    // (loopCount 1), followed by the end. hit shows int 7 from the animation but float 0.5 and
    // string "left" from the event's defaults.
    EXPECT_EQ(eval("seen[1]"), "start 0 walk 0") << "the start arrives inside setAnimation";
    for (int i = 0; i < 5; ++i) {
        env.step(0.25f);
    }
    EXPECT_EQ(eval("seen[2]"), "event 0 walk 0 hit 7 0.5 [left]");
    EXPECT_EQ(eval("seen[3]"), "event 0 walk 0 tick 0 0 []");
    EXPECT_EQ(eval("seen[4]"), "complete 0 walk 1");
    EXPECT_EQ(eval("seen[5]"), "end 0 walk 0");
    EXPECT_EQ(eval("#seen"), "5");

    // A queued animation with its delay; a looping one completes per loop.
    ASSERT_EQ(run("seen = {}; node:setAnimation(1, 'walk', true); node:addAnimation(1, 'idle', true, 0.5)"), "");
    env.step(0.25f);
    env.step(0.25f);
    env.step(0.25f);
    EXPECT_EQ(eval("seen[#seen - 1]"), "end 1 walk 0");
    EXPECT_EQ(eval("seen[#seen]"), "start 1 idle 0");
    // Queued after idle's 0.5 s: it starts once idle's last apply reached 0.5.
    ASSERT_EQ(run("seen = {}; node:addAnimation(1, 'walk', false)"), "");
    env.step(0.5f);
    EXPECT_EQ(eval("#seen"), "0");
    env.step(0.25f);
    EXPECT_EQ(eval("seen[1] .. ', ' .. seen[2]"), "end 1 idle 0, start 1 walk 0");

    ASSERT_EQ(run("node:setBlendFunc(1, 1)"), "");
    EXPECT_EQ(sceneNode()->getBlendFunc().dst, 1u);
    // An argument that does not convert leaves dst at the 1 set just before.
    ASSERT_EQ(run("node:setBlendFunc('x', 771)"), "") << "an argument that does not convert does nothing";
    EXPECT_EQ(sceneNode()->getBlendFunc().dst, 1u);
}

TEST_F(LuaSpineManualTest, HandlersAreStoredPerKind) {
    ASSERT_EQ(run(kRecorder), "");
    spine::SkeletonAnimation* node = sceneNode();
    ASSERT_NE(node, nullptr);
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    // Script kinds 0 to 3 are stored as handler types 64 to 67. Kind 0 is SPINE_START, and the
    // test below shows kind 1 is the end callback.
    for (int kind = 64; kind <= 67; ++kind) {
        EXPECT_NE(handlers->getObjectHandler(node, static_cast<ScriptHandlerMgr::HandlerType>(kind)), 0) << kind;
    }
    // A number outside 0 to 3 names no handler: it removes nothing.
    ASSERT_EQ(run("node:unregisterSpineEventHandler(7)"), "");
    EXPECT_NE(handlers->getObjectHandler(node, ScriptHandlerMgr::HandlerType::SPINE_START), 0);
    ASSERT_EQ(run("seen = {}; node:setAnimation(0, 'idle', true)"), "");
    EXPECT_EQ(eval("seen[1]"), "start 0 idle 0");

    // Unregistering drops the function; the listener stays and calls nothing.
    ASSERT_EQ(run("node:unregisterSpineEventHandler(0); seen = {}; node:setAnimation(0, 'walk', true)"), "");
    EXPECT_EQ(handlers->getObjectHandler(node, ScriptHandlerMgr::HandlerType::SPINE_START), 0);
    // Only one line appears: idle's end. walk's start no longer reaches record once kind 0 is
    // unregistered.
    EXPECT_EQ(eval("#seen"), "1");
    EXPECT_EQ(eval("seen[1]"), "end 0 idle 0");

    // Number 5 stores nothing and sets no listener; a new function replaces the old.
    ASSERT_EQ(run("node:registerSpineEventHandler(function() seen.five = true end, 5)"), "");
    ASSERT_EQ(run("node:registerSpineEventHandler(function(e) seen.other = e.type end, 1)"), "");
    ASSERT_EQ(run("seen = {}; node:setAnimation(0, 'idle', true)"), "");
    EXPECT_EQ(eval("seen.five"), "nil");
    EXPECT_EQ(eval("seen.other"), "end");
    // seen is emptied before setAnimation. The kind 5 function never runs, and the end goes to the
    // replacement, so nothing is appended.
    EXPECT_EQ(eval("#seen"), "0") << "the replaced end function is not called";

    // The node takes its functions with it.
    scene->removeAllChildren();
    ASSERT_EQ(run("node = nil; collectgarbage()"), "");
    env.step();
    // node is used only as a lookup key here. All four handler types must be gone after the node
    // left the scene and was collected.
    for (int kind = 64; kind <= 67; ++kind) {
        EXPECT_EQ(handlers->getObjectHandler(node, static_cast<ScriptHandlerMgr::HandlerType>(kind)), 0) << kind;
    }
}

TEST_F(LuaSpineManualTest, CountAndTypeErrors) {
    // With two arguments the scale is optional and the node loads.
    ASSERT_EQ(run("node = sp.SkeletonAnimation:create(SKELETON, ATLAS)"), "");
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"sp.SkeletonAnimation:create(SKELETON)",
         "'createWithFile' function of SkeletonAnimation has wrong number of arguments: 1, was expecting 2\n"},
        {"node:setAnimation(0, 'walk')", "setAnimation has wrong number of arguments: 2, was expecting 3 \n"},
        {"node:addAnimation(0, 'walk', true, 1, 2)", "addAnimation has wrong number of arguments: 5, was expecting 3 \n"},
        {"node:setBlendFunc(1)", "'setBlendFunc' has wrong number of arguments: 1, was expecting 2\n"},
        {"node.setAnimation(cc.Node:create(), 0, 'walk', true)", "invalid 'self' in function 'setAnimation'"},
    };
    for (const Case& c : cases) {
        const std::string error = run(c.code);
        // Each message is matched as a substring of the error, since Lua adds position text around
        // it.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " gave " << error;
    }
    // A number where a function is expected is reported against argument #2, counting self as #1.
    const std::string typed = run("node:registerSpineEventHandler(3, 0)");
    EXPECT_NE(typed.find("error in function 'registerSpineEventHandler'."), std::string::npos) << typed;
    EXPECT_NE(typed.find("argument #2"), std::string::npos) << typed;
    const std::string extra = run("node:unregisterSpineEventHandler(0, 1)");
    EXPECT_NE(extra.find("error in function 'unregisterSpineEventHandler'."), std::string::npos) << extra;
    EXPECT_EQ(run("sp.SkeletonAnimation.registerSpineEventHandler(nil, print, 0)"), "") << "a nil self does nothing";

    // Failed conversions do nothing; a missing animation is only logged.
    EXPECT_EQ(run("node:setAnimation({}, 'walk', true)"), "");
    EXPECT_EQ(run("node:setAnimation(0, 'nothing', true)"), "");
    EXPECT_EQ(run("node:addAnimation(0, 'walk', true, 'soon')"), "");
}

TEST_F(LuaSpineManualTest, FilesThatDoNotLoadGiveNil) {
    write("broken.json", R"({"bones":[)");
    // Broken JSON and a missing file both make create answer nil instead of raising an error.
    EXPECT_EQ(eval("sp.SkeletonAnimation:create('" + folder + "/broken.json', ATLAS)"), "nil");
    EXPECT_EQ(eval("sp.SkeletonAnimation:create('" + folder + "/missing.json', ATLAS, 2)"), "nil");
    // A scale that is not a number reads as 0; the files still load.
    EXPECT_EQ(eval("tolua.type(sp.SkeletonAnimation:create(SKELETON, ATLAS, 'big'))"), "sp.SkeletonAnimation");
}

TEST_F(LuaSpineManualTest, TypeMapsNameTheScriptClass) {
    EXPECT_EQ(g_luaType[typeid(LuaSkeletonAnimation).name()], "sp.SkeletonAnimation");
    EXPECT_EQ(g_typeCast["SkeletonAnimation"], "sp.SkeletonAnimation");
    EXPECT_EQ(g_luaType[typeid(spine::SkeletonRenderer).name()], "sp.SkeletonRenderer");
    EXPECT_EQ(eval("type(sp.SkeletonRenderer)"), "table");
    // Registering again keeps one set of functions and answers 1.
    EXPECT_EQ(register_spine_module(L), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(eval("type(sp.SkeletonAnimation.create)"), "function");
}

} // namespace
} // namespace kiln
