// The finish callback of the id-based audio engine across Lua states: the
// audio engine outlives a script engine, so a callback made in one state must
// never run a function of the next one (even one kept under the same id).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "audio/AudioEngine.h"
#include "core/ScriptEngineManager.h"
#include "director/Director.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

using experimental::AudioEngine;

// 16-bit mono silence of `frames` frames at 8000 Hz.
void writeWav(const std::string& path, uint32_t frames) {
    auto le = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out += static_cast<char>((value >> (8 * i)) & 0xff);
        }
    };
    std::string data(frames * 2, '\0');
    std::string file = "RIFF";
    le(file, 36 + static_cast<uint32_t>(data.size()), 4);
    file += "WAVEfmt ";
    le(file, 16, 4);
    le(file, 1, 2);
    le(file, 1, 2);
    le(file, 8000, 4);
    le(file, 16000, 4);
    le(file, 2, 2);
    le(file, 16, 2);
    file += "data";
    le(file, static_cast<uint32_t>(data.size()), 4);
    file += data;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
}

lua_State* freshEngine() {
    ScriptEngineManager::getInstance()->removeScriptEngine();
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    register_audioengine_module(L);
    return L;
}

// The highest function id the state keeps.
int lastFunctionId(lua_State* L) {
    int last = 0;
    lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        lua_pop(L, 1);
        if (lua_isnumber(L, -1) && lua_tointeger(L, -1) > last) {
            last = static_cast<int>(lua_tointeger(L, -1));
        }
    }
    lua_pop(L, 1);
    return last;
}

TEST(LuaAudioModule, AFinishCallbackRunsOnlyInTheStateThatMadeIt) {
    test::DirectorTestEnv env(false);
    char pattern[] = "/tmp/kiln-luaaudio-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/blip.wav";
    writeWav(path, 400);

    for (bool replaceState : {false, true}) {
        SCOPED_TRACE(replaceState);
        lua_State* L = freshEngine();
        lua_pushstring(L, path.c_str());
        lua_setglobal(L, "blip");
        ASSERT_EQ(luaL_dostring(L, "finished = 0\n"
                                   "local id = ccexp.AudioEngine:play2d(blip)\n"
                                   "ccexp.AudioEngine:setFinishCallback(id, function() finished = finished + 1 end)\n"
                                   "return id"),
                  0);
        const int audioID = static_cast<int>(lua_tointeger(L, -1));
        lua_settop(L, 0);
        ASSERT_GE(audioID, 0);
        if (replaceState) {
            // The next state keeps a function of its own under the same id.
            const int handler = lastFunctionId(L);
            L = freshEngine();
            luaL_dostring(L, "finished = 0\nwrong = function() finished = finished + 100 end");
            lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
            lua_rawget(L, LUA_REGISTRYINDEX);
            lua_pushinteger(L, handler);
            lua_getglobal(L, "wrong");
            lua_rawset(L, -3);
            lua_settop(L, 0);
        }
        for (int i = 0; i < 400 && AudioEngine::getState(audioID) != AudioEngine::AudioState::ERROR; ++i) {
            env.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(AudioEngine::getState(audioID), AudioEngine::AudioState::ERROR) << "the blip ended";
        lua_getglobal(L, "finished");
        EXPECT_EQ(lua_tointeger(L, -1), replaceState ? 0 : 1);
        lua_settop(L, 0);
    }
    AudioEngine::end();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    std::filesystem::remove_all(pattern);
}

// The director's purge ends the engines before the scenes' exit handlers run;
// a handler that still reaches an engine object a script kept gets an error
// (the object is gone), never freed memory.
TEST(LuaAudioModule, ObjectsScriptsKeepAreForgottenWhenThePurgeEndsTheEngines) {
    test::DirectorTestEnv env(false);
    lua_State* L = freshEngine();
    register_kilnaudio_module(L);
    ASSERT_EQ(luaL_dostring(L, "kept = ccexp.AudioEngine:getDefaultProfile()\n"
                               "kept.name = 'music'\n"
                               "simple = cc.SimpleAudioEngine:getInstance()"),
              0)
        << lua_tostring(L, -1);
    // The purge alone: the end of the run would close the scripts first.
    env.director()->purgeDirector();
    ASSERT_EQ(Director::peekInstance(), nullptr);
    for (const char* use : {"return kept.name", "return simple:getEffectsVolume()"}) {
        SCOPED_TRACE(use);
        EXPECT_NE(luaL_dostring(L, use), 0) << "the object is gone";
        lua_settop(L, 0);
    }
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

} // namespace
} // namespace kiln
