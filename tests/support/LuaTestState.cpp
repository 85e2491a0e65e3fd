/*
 * Loads and runs Lua for tests. It covers a small tolua class chain in the cc module, inline
 * chunks that fail the current test on error, and whole files run under a traceback handler while
 * the running-script probe is cleared.
 */
#include "support/LuaTestState.h"

#include <dirent.h>

#include <algorithm>

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

#include "core/Log.h"
#include "core/ScriptCallScope.h"

namespace kiln::test {

void registerTestLuaTypes(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "cc.Ref");
    tolua_usertype(L, "cc.Node");
    tolua_usertype(L, "cc.Sprite");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    // Each class names its base, giving the chain Sprite, Node, Ref, and none has a collector.
    tolua_cclass(L, "Ref", "cc.Ref", "", nullptr);
    tolua_cclass(L, "Node", "cc.Node", "cc.Ref", nullptr);
    tolua_cclass(L, "Sprite", "cc.Sprite", "cc.Node", nullptr);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

void runLua(lua_State* L, const std::string& code) {
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        // ADD_FAILURE marks the test as failed but lets it continue. The pop removes the error
        // message.
        ADD_FAILURE() << "Lua error: " << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

std::vector<std::string> luaFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0) {
                names.push_back(name.substr(0, name.size() - 4));
            }
        }
        closedir(dir);
    }
    // readdir returns names in no fixed order, so sorting keeps test parameters stable. A folder
    // that cannot be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

int traceback(lua_State* L) {
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    // Calls debug.traceback(message, 2), where level 2 starts the trace above this handler.
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

} // namespace

std::string runLuaFile(lua_State* L, const std::string& path) {
    // A test file calls the bindings as the engine's own code would, outside
    // any script call (what it lets go goes at once, and a frame it steps
    // drains what handlers let go); the handlers it sets off are the script
    // calls.
    const ScriptCallScope::RunningProbe probe = ScriptCallScope::runningProbe();
    void* host = ScriptCallScope::runningProbeHost();
    ScriptCallScope::setRunningProbe(nullptr, nullptr);
    lua_pushcfunction(L, traceback);
    // The handler is pushed before the chunk, so its index stays valid for lua_pcall. Setting the
    // top to handler - 1 removes it along with any error message.
    int handler = lua_gettop(L);
    std::string error;
    if (luaL_loadfile(L, path.c_str()) != 0 || lua_pcall(L, 0, 0, handler) != 0) {
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error without message)";
    }
    lua_settop(L, handler - 1);
    ScriptCallScope::setRunningProbe(probe, host);
    return error;
}

} // namespace kiln::test
