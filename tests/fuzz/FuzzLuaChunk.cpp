// Fuzz target: the precompiled-chunk reader. Inputs are loaded (never run);
// an input without the chunk signature gets the portable header in front, so
// that mutations reach the function records.
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "scripting/lua-bindings/manual/host/LuaChunkFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lua_State* L = [] {
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        kiln::LuaChunkFormat::install(state);
        return state;
    }();
    static unsigned runs = 0;
    std::string chunk;
    if (size == 0 || data[0] != 0x1B) {
        unsigned char header[kiln::LuaChunkFormat::kHeaderSize];
        kiln::LuaChunkFormat::header(header);
        chunk.assign(reinterpret_cast<const char*>(header), sizeof(header));
    }
    chunk.append(reinterpret_cast<const char*>(data), size);
    kiln::LuaChunkFormat::load(L, chunk.data(), chunk.size(), "=fuzz");
    lua_settop(L, 0);
    if (++runs % 256 == 0) {
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    return 0;
}
