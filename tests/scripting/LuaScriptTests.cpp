// Runs every Lua test file of tests/scripting/lua/ as one test case against
// the real bindings: a fresh script engine (and Lua state) per file, and a
// headless director with a GL view whose frames the script steps.
#include <gtest/gtest.h>

#include <algorithm>
#include "support/LuaTestState.h"
#include <cstdlib>
#include <malloc.h>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "core/Acceleration.h"
#include "core/EventAcceleration.h"
#include "core/EventKeyboard.h"
#include "core/EventMouse.h"
#include "core/IMEDispatcher.h"
#include "core/ScriptEngineManager.h"
#include "director/Application.h"
#include "director/Console.h"
#include "director/Director.h"
#include "director/GLViewImpl.h"
#include "platform/NativeTextField.h"
#include "scene/EventDispatcher.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaMetamethodGuards.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"
#include "LuaModelFixtures.h"
#include "support/LuaNetworkTestHelpers.h"

namespace kiln {
namespace {

// The Lua files live beside this source file (__FILE__ cannot tell where:
// compiler caches rewrite it to a path relative to the build folder).
std::string scriptDir() { return std::string(KILN_TEST_SOURCE_DIR) + "/lua"; }


test::DirectorTestEnv* s_env = nullptr;

// kiln_test.step([dt]): one main-loop frame (autorelease pool drained).
int stepFrame(lua_State* L) {
    s_env->step(static_cast<float>(luaL_optnumber(L, 1, 1.0 / 60)));
    return 0;
}

// kiln_test.touch(phase, id, x, y): a touch through the GL view, in view
// coordinates; phase "began", "moved", "ended" or "cancelled".
int touch(lua_State* L) {
    std::string phase = luaL_checkstring(L, 1);
    intptr_t ids[] = {static_cast<intptr_t>(luaL_checkinteger(L, 2))};
    float xs[] = {static_cast<float>(luaL_checknumber(L, 3))};
    float ys[] = {static_cast<float>(luaL_checknumber(L, 4))};
    GLView* view = s_env->glView();
    if (phase == "began") {
        view->handleTouchesBegin(1, ids, xs, ys);
    } else if (phase == "moved") {
        view->handleTouchesMove(1, ids, xs, ys);
    } else if (phase == "ended") {
        view->handleTouchesEnd(1, ids, xs, ys);
    } else {
        view->handleTouchesCancel(1, ids, xs, ys);
    }
    return 0;
}

// kiln_test.key(code, pressed): a keyboard event through the director's dispatcher.
int key(lua_State* L) {
    EventKeyboard event(static_cast<EventKeyboard::KeyCode>(luaL_checkinteger(L, 1)), lua_toboolean(L, 2) != 0);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    return 0;
}

// kiln_test.accelerate(x, y, z, timestamp).
int accelerate(lua_State* L) {
    Acceleration acc;
    acc.x = luaL_checknumber(L, 1);
    acc.y = luaL_checknumber(L, 2);
    acc.z = luaL_checknumber(L, 3);
    acc.timestamp = luaL_checknumber(L, 4);
    EventAcceleration event(acc);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    return 0;
}

// kiln_test.mouse(type): a mouse event of that type through the dispatcher.
int mouse(lua_State* L) {
    EventMouse event(static_cast<EventMouse::MouseEventType>(luaL_checkinteger(L, 1)));
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    return 0;
}

// kiln_test.manifest([module]): every class and entry the generated module
// (default "cc") registers as {type, name}; nil for an unknown module.
int manifest(lua_State* L) {
    const char* const* list = bind::bindingManifest(luaL_optstring(L, 1, "cc"));
    if (!list) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    int i = 1;
    for (const char* const* p = list; p[0]; p += 2) {
        lua_newtable(L);
        lua_pushstring(L, p[0]);
        lua_rawseti(L, -2, 1);
        lua_pushstring(L, p[1]);
        lua_rawseti(L, -2, 2);
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

// kiln_test.modules(): the names of every generated module, in their order.
int modules(lua_State* L) {
    lua_newtable(L);
    int i = 1;
    for (const bind::BindingModule* m = bind::bindingModules(); m->name; ++m) {
        lua_pushstring(L, m->name);
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

// kiln_test.ime_insert(text) / kiln_test.ime_delete(): typing into what is
// attached to the input method (the widget kit's text fields).
int imeInsert(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text, length);
    return 0;
}

int imeDelete(lua_State*) {
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    return 0;
}

// kiln_test.field_type(text), field_delete(), field_return(): what a user does
// to the native text field that is editing (an edit box's); each answers
// false when no field is editing. kiln_test.field_editing() tells whether one is.
int fieldType(lua_State* L) {
    NativeTextField* field = NativeTextField::currentFirstResponder();
    lua_pushboolean(L, field && field->typeText(luaL_checkstring(L, 1)));
    return 1;
}

int fieldDelete(lua_State* L) {
    NativeTextField* field = NativeTextField::currentFirstResponder();
    lua_pushboolean(L, field && field->deleteBackward());
    return 1;
}

int fieldReturn(lua_State* L) {
    NativeTextField* field = NativeTextField::currentFirstResponder();
    if (field) {
        field->pressReturn();
    }
    lua_pushboolean(L, field != nullptr);
    return 1;
}

int fieldEditing(lua_State* L) {
    lua_pushboolean(L, NativeTextField::currentFirstResponder() != nullptr);
    return 1;
}

// kiln_test.heap_in_use(): the bytes of the C heap in use, as glibc counts
// them (a leak of C++ objects shows as growth over many calls); nil in the
// sanitizer builds, whose allocator glibc does not see (their leak check
// covers it there).
int heapInUse(lua_State* L) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    lua_pushnil(L);
#else
    lua_pushnumber(L, static_cast<lua_Number>(mallinfo2().uordblks));
#endif
    return 1;
}

test::LogCapture* s_log = nullptr;

// kiln_test.errors_kept(): whether the binding frame keeps an error for a
// binding to raise (none should stay once the call that made it ended).
int errorsKept(lua_State* L) {
    lua_pushboolean(L, bind::errorPending());
    return 1;
}

// kiln_test.log_lines(): the engine's log lines since the file started.
int logLines(lua_State* L) {
    lua_newtable(L);
    if (s_log != nullptr) {
        int i = 1;
        for (const std::string& line : s_log->lines()) {
            lua_pushstring(L, line.c_str());
            lua_rawseti(L, -2, i++);
        }
    }
    return 1;
}

// The application object scripts reach through cc.Application.
class ScriptTestApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class LuaScriptTest : public ::testing::TestWithParam<std::string> {};

// A fresh folder for the script's files: test programs (and the sanitizer
// build's) run side by side, so fixed names in /tmp would collide.
struct ScriptTempDir {
    std::string path;
    ScriptTempDir() {
        char pattern[] = "/tmp/kiln-luascript-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            path = pattern;
        }
    }
    ~ScriptTempDir() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

TEST_P(LuaScriptTest, Runs) {
    // A fresh engine and Lua state for each file.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    auto* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    ASSERT_NE(L, nullptr);
    // The optional modules the game registers at launch.
    register_kilnaudio_module(L);
    register_kilnstudio_module(L);
    register_ui_moudle(L);
    register_extension_module(L);
    register_all_dragonbones(L);
    register_spine_module(L);
    register_kiln3d_module(L);
    register_audioengine_module(L);
    register_all_kiln_extension_nanovg(L);

    ScriptTempDir tmp;
    ASSERT_FALSE(tmp.path.empty()) << "no temporary folder";

    // The director makes its debug console through these hooks.
    Console::installDirectorHooks();
    test::DirectorTestEnv env;
    s_env = &env;
    ScriptTestApplication application;

    static const luaL_Reg helpers[] = {
        {"step", stepFrame}, {"touch", touch}, {"key", key},
        {"accelerate", accelerate}, {"mouse", mouse}, {"manifest", manifest},
        {"modules", modules}, {"log_lines", logLines}, {"ime_insert", imeInsert},
        {"ime_delete", imeDelete}, {"field_type", fieldType}, {"field_delete", fieldDelete},
        {"field_return", fieldReturn}, {"field_editing", fieldEditing}, {"errors_kept", errorsKept},
        {"heap_in_use", heapInUse}, {nullptr, nullptr},
    };
    luaL_register(L, "kiln_test", helpers);
    test::addModelHelpers(L);
    // The game's start-up adds these after the state exists.
    register_all_quick_manual(L);
    lua_pushstring(L, tmp.path.c_str());
    lua_setfield(L, -2, "tmp_dir");
    // The engine's own resources (the colour picker's sprite sheet).
    lua_pushstring(L, (std::string(KILN_TEST_SOURCE_DIR) + "/../../resources/").c_str());
    lua_setfield(L, -2, "resources_dir");
    lua_pop(L, 1);
    // As the game's launch does; the helpers give the scripts servers to talk to.
    register_network_module(L);
    register_kilnbuilder_module(L);
    test::registerNetworkTestHelpers(L);
    // What the script host does before it runs a script file, once every
    // module is registered.
    bind::guardClassTables(L);

    std::string prelude = test::runLuaFile(L, scriptDir() + "/harness/prelude.lua");
    ASSERT_TRUE(prelude.empty()) << prelude;
    std::string error;
    {
        test::LogCapture log;
        s_log = &log;
        error = test::runLuaFile(L, scriptDir() + "/" + GetParam() + ".lua");
        s_log = nullptr;
    }
    EXPECT_TRUE(error.empty()) << error;

    // The failures the script's checks recorded.
    lua_getglobal(L, "T");
    lua_getfield(L, -1, "failures");
    int count = 0;
    if (lua_istable(L, -1)) {
        count = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            ADD_FAILURE() << GetParam() << ": " << (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
            lua_pop(L, 1);
        }
    }
    lua_getfield(L, -2, "checks");
    EXPECT_GT(lua_tointeger(L, -1), 0) << "the script checked nothing";
    lua_settop(L, 0);
    s_env = nullptr;
    test::stopNetworkTestServers();
}

INSTANTIATE_TEST_SUITE_P(Scripts, LuaScriptTest, ::testing::ValuesIn(test::luaFilesIn(scriptDir())),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace kiln
