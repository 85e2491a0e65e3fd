#include "scripting/lua-bindings/manual/ccexp/LuaAudioManual.h"

#include <cstdint>
#include <string>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "audio/AudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "core/CoreServices.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

using kiln::experimental::AudioEngine;
using kiln::experimental::AudioProfile;

namespace kiln::bind {

void endSimpleAudioEngine(lua_State* L) {
    forgetPlainObject(L, KilnAudio::SimpleAudioEngine::getInstance(), "cc.SimpleAudioEngine");
    KilnAudio::SimpleAudioEngine::end();
}

void endAudioEngine(lua_State* L) {
    forgetPlainObject(L, AudioEngine::getDefaultProfile(), "ccexp.AudioProfile");
    AudioEngine::end();
}

} // namespace kiln::bind

namespace {

// The director's purge ends both engines at exit, before the scenes' exit
// handlers run: the objects scripts hold are forgotten first, so that a
// handler that still reaches them gets an error rather than freed memory.
// Registered with the modules, so it runs before the engines' own ends.
void endAudioEnginesForScripts() {
    kiln::LuaEngine* engine = kiln::LuaEngine::peekInstance();
    kiln::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    lua_State* L = stack ? stack->getLuaState() : nullptr;
    kiln::bind::endAudioEngine(L);
    kiln::bind::endSimpleAudioEngine(L);
}

} // namespace

namespace {

constexpr const char* kProfileType = "ccexp.AudioProfile";

// The profile fields as tolua++ variables: tolua++ calls a getter with the
// object and the key, a setter with the object and the value.
template <class Body>
int withProfile(lua_State* L, const char* function, Body body) {
    return kiln::bind::withSelf<AudioProfile>(L, kProfileType, function,
                                              [&](AudioProfile* profile, int argc, kiln::bind::BindError&) {
                                                  return body(profile, argc);
                                              });
}

int getName(lua_State* L) {
    return withProfile(L, "lua_kiln_audioengine_AudioProfile_get_name", [&](AudioProfile* profile, int) {
        lua_pushlstring(L, profile->name.data(), profile->name.size());
        return 1;
    });
}

int setName(lua_State* L) {
    return withProfile(L, "lua_kiln_audioengine_AudioProfile_set_name", [&](AudioProfile* profile, int argc) {
        // Text or a number's text; any other value leaves the name as it is.
        if (argc == 1 && lua_isstring(L, 2)) {
            size_t size = 0;
            const char* text = lua_tolstring(L, 2, &size);
            profile->name.assign(text, size);
        }
        return 0;
    });
}

int getMaxInstances(lua_State* L) {
    return withProfile(L, "lua_kiln_audioengine_AudioProfile_get_maxInstances", [&](AudioProfile* profile, int) {
        lua_pushnumber(L, profile->maxInstances);
        return 1;
    });
}

int setMaxInstances(lua_State* L) {
    return withProfile(L, "lua_kiln_audioengine_AudioProfile_set_maxInstances", [&](AudioProfile* profile, int argc) {
        if (argc == 1 && lua_isnumber(L, 2)) {
            // Truncated toward zero; what lies outside 32 bits (or is not a
            // number) clamps instead of converting with undefined behaviour.
            double value = lua_tonumber(L, 2);
            if (!(value > 0)) {
                value = 0;
            } else if (value > static_cast<double>(UINT32_MAX)) {
                value = static_cast<double>(UINT32_MAX);
            }
            profile->maxInstances = static_cast<unsigned int>(value);
        }
        return 0;
    });
}

int getMinDelay(lua_State* L) {
    return withProfile(L, "lua_kiln_audioengine_AudioProfile_get_minDelay", [&](AudioProfile* profile, int) {
        lua_pushnumber(L, profile->minDelay);
        return 1;
    });
}

int setMinDelay(lua_State* L) {
    return withProfile(L, "lua_kiln_audioengine_AudioProfile_set_minDelay", [&](AudioProfile* profile, int argc) {
        if (argc == 1 && lua_isnumber(L, 2)) {
            profile->minDelay = lua_tonumber(L, 2);
        }
        return 0;
    });
}

// The audio engine outlives Lua states, and a new state may take the
// address of a closed one: each state gets a serial number of its own in its
// registry, and a callback runs only in the state (and serial) it was made in.
char kStateSerialKey;

double stateSerial(lua_State* L) {
    static double s_lastSerial = 0;
    lua_pushlightuserdata(L, &kStateSerialKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    double serial = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
    lua_pop(L, 1);
    if (serial == 0) {
        serial = ++s_lastSerial;
        lua_pushlightuserdata(L, &kStateSerialKey);
        lua_pushnumber(L, serial);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return serial;
}

// Runs the script function once with (audio id, file path) and releases its id.
void runFinishHandler(lua_State* owner, double serial, int handler, int audioID, const std::string& filePath) {
    kiln::LuaEngine* engine = kiln::LuaEngine::peekInstance();
    kiln::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack || stack->getLuaState() != owner || stateSerial(owner) != serial) {
        return;
    }
    stack->enter([&] {
        stack->pushInt(audioID);
        stack->pushString(filePath.c_str(), static_cast<int>(filePath.size()));
        return stack->executeFunctionByHandler(handler, 2);
    });
    stack->clean();
    engine->removeScriptHandler(handler);
}

int setFinishCallback(lua_State* L) {
    return kiln::bind::run(L, "lua_kiln_audioengine_AudioEngine_setFinishCallback", [&](kiln::bind::BindError& err) {
        const int argc = lua_gettop(L) - 1;
        if (argc != 2) {
            return err.count("ccexp.AudioEngine:setFinishCallback", argc, 2, kiln::bind::kCountStatic);
        }
        int audioID = 0;
        if (!luaval_to_int32(L, 2, &audioID, "ccexp.AudioEngine:setFinishCallback")) {
            return 0;  // not an id: the engine keeps nothing
        }
        const int handler = toluafix_ref_function(L, 3, 0);
        const double serial = stateSerial(L);
        AudioEngine::setFinishCallback(audioID, [L, serial, handler](int id, const std::string& path) {
            runFinishHandler(L, serial, handler, id, path);
        });
        return 0;
    });
}

void addProfileFields(lua_State* L) {
    kiln::bind::keepToluaIndex(L, kProfileType);
    luaL_getmetatable(L, kProfileType);
    if (lua_istable(L, -1)) {
        tolua_variable(L, "name", getName, setName);
        tolua_variable(L, "maxInstances", getMaxInstances, setMaxInstances);
        tolua_variable(L, "minDelay", getMinDelay, setMinDelay);
    }
    lua_pop(L, 1);
}

} // namespace

int register_kilnaudio_module(lua_State* L) {
    kiln::CoreServices::addWorkerStop(&endAudioEnginesForScripts);
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_kiln_kilnaudio(L);
    }
    lua_pop(L, 1);
    return 1;
}

int register_audioengine_module(lua_State* L) {
    kiln::CoreServices::addWorkerStop(&endAudioEnginesForScripts);
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_kiln_audioengine(L);
        addProfileFields(L);
        static const luaL_Reg engineFunctions[] = {
            {"setFinishCallback", setFinishCallback},
            {nullptr, nullptr},
        };
        kiln::bind::addFunctions(L, "ccexp.AudioEngine", engineFunctions);
    }
    lua_pop(L, 1);
    return 1;
}
