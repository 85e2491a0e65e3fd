// Runs every Lua test file of tests/extra/lua/ as one test case:
// a fresh script engine (and Lua state) per file with the extras registered
// the way the game's start-up registers them, and a headless director whose
// frames the script steps through kiln_test.step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include "support/LuaTestState.h"
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "director/Console.h"
#include "core/ScriptEngineManager.h"
#include "extra/ExtrasTestHooks.h"
#include "director/Application.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

// The extras' scripts live beside this source file; the prelude is the
// scripting tests' one (KILN_TEST_SOURCE_DIR: compiler caches rewrite __FILE__).
std::string luaDir() { return std::string(KILN_TEST_SOURCE_DIR) + "/lua"; }
std::string preludePath() { return std::string(KILN_TEST_SOURCE_DIR) + "/../scripting/lua/harness/prelude.lua"; }


test::DirectorTestEnv* s_env = nullptr;

int stepFrame(lua_State* L) {
    s_env->step(static_cast<float>(luaL_optnumber(L, 1, 1.0 / 60)));
    return 0;
}


// The game's start-up registrations of the extras, in its order, after the
// socket library's preload (its network module's), which the tests of the
// preloaded libraries reach too.
void registerExtras(lua_State* L) {
    luaopen_lua_extensions(L);
    luaopen_lua_extensions_more(L);
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        luaopen_kiln_extra_luabinding(L);
        register_all_kiln_extension_filter(L);
        register_all_kiln_extension_nanovg(L);
        register_all_kiln_extension_nanovg_manual(L);
        luaopen_HelperFunc_luabinding(L);
        luaopen_kiln_extra_ios_iap_luabinding(L);
    }
    lua_pop(L, 1);
}

class ScriptTestApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

struct ScriptTempDir {
    std::string path;
    ScriptTempDir() {
        char pattern[] = "/tmp/kiln-extras-XXXXXX";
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

class ExtrasScriptTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ExtrasScriptTest, Runs) {
    ScriptEngineManager::getInstance()->removeScriptEngine();
    auto* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    ASSERT_NE(L, nullptr);

    ScriptTempDir tmp;
    ASSERT_FALSE(tmp.path.empty());
    Console::installDirectorHooks();
    test::DirectorTestEnv env;
    s_env = &env;
    ScriptTestApplication application;
    registerExtras(L);

    static const luaL_Reg helpers[] = {{"step", stepFrame}, {nullptr, nullptr}};
    luaL_register(L, "kiln_test", helpers);
    lua_pushstring(L, tmp.path.c_str());
    lua_setfield(L, -2, "tmp_dir");
    lua_pop(L, 1);
    test::ExtrasTestHooks hooks(L, tmp.path);

    std::string prelude = test::runLuaFile(L, preludePath());
    ASSERT_TRUE(prelude.empty()) << prelude;
    std::string error = test::runLuaFile(L, luaDir() + "/" + GetParam() + ".lua");
    EXPECT_TRUE(error.empty()) << error;

    lua_getglobal(L, "T");
    lua_getfield(L, -1, "failures");
    if (lua_istable(L, -1)) {
        int count = static_cast<int>(lua_objlen(L, -1));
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
}

INSTANTIATE_TEST_SUITE_P(Scripts, ExtrasScriptTest, ::testing::ValuesIn(test::luaFilesIn(luaDir())),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace kiln
