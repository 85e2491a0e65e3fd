/*
 * These are Lua C functions that scripts call to write the 3D tests' sample models and one-colour
 * PNGs, and to read back a pixel of the last frame; `addModelHelpers` installs them into the table
 * on top of the stack. Each writer takes the path first and returns it on success. After writing,
 * each writer checks the file exists with the expected size (or checks `writePng`'s answer) and
 * raises a Lua error otherwise.
 */
#include "LuaModelFixtures.h"

#include <fstream>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "3d/ModelFixtures.h"
#include "support/GLTestContext.h"
#include "support/SpriteFixtures.h"

namespace kiln::test {
namespace {

// The channel is clamped into 0..255, so 300 gives 255 and -4 gives 0. A missing argument takes
// the fallback.
uint8_t channel(lua_State* L, int index, int fallback) {
    const lua_Integer v = luaL_optinteger(L, index, fallback);
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The writers check the file afterwards: a script that loads a model which
// was never written would fail far from the cause.
bool written(const std::string& path, size_t size) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // Opening at the end makes `tellg` the file size. A file that was never created fails the
    // stream check.
    return in && static_cast<size_t>(in.tellg()) == size;
}

int writeC3b(lua_State* L) {
    const std::string path = luaL_checkstring(L, 1);
    const auto bytes = test3d::sampleC3b(static_cast<uint8_t>(luaL_checkinteger(L, 2)),
                                         static_cast<uint8_t>(luaL_checkinteger(L, 3)));
    test3d::writeBytes(path, bytes);
    if (!written(path, bytes.size())) {
        return luaL_error(L, "cannot write %s", path.c_str());
    }
    lua_pushstring(L, path.c_str());
    return 1;
}

int writeC3t(lua_State* L) {
    const std::string path = luaL_checkstring(L, 1);
    const std::string text = test3d::sampleC3t(luaL_checkstring(L, 2));
    writeText(path, text);
    if (!written(path, text.size())) {
        return luaL_error(L, "cannot write %s", path.c_str());
    }
    lua_pushstring(L, path.c_str());
    return 1;
}

int writeSolidPng(lua_State* L) {
    const std::string path = luaL_checkstring(L, 1);
    const int width = static_cast<int>(luaL_checkinteger(L, 2));
    const int height = static_cast<int>(luaL_checkinteger(L, 3));
    // Colour channels default to 0 and alpha to 255, so `write_png(p, 2, 2)` gives opaque black.
    const Color4B colour(channel(L, 4, 0), channel(L, 5, 0), channel(L, 6, 0), channel(L, 7, 255));
    if (!writePng(path, width, height, [colour](int, int) { return colour; })) {
        return luaL_error(L, "cannot write %s", path.c_str());
    }
    lua_pushstring(L, path.c_str());
    return 1;
}

int pixel(lua_State* L) {
    // The pixel comes back as four integers, r, g, b, a, in that order.
    const Pixel p = readPixel(static_cast<int>(luaL_checkinteger(L, 1)), static_cast<int>(luaL_checkinteger(L, 2)));
    lua_pushinteger(L, p.r);
    lua_pushinteger(L, p.g);
    lua_pushinteger(L, p.b);
    lua_pushinteger(L, p.a);
    return 4;
}

} // namespace

void addModelHelpers(lua_State* L) {
    static const luaL_Reg helpers[] = {
        {"write_c3b", writeC3b}, {"write_c3t", writeC3t}, {"write_png", writeSolidPng}, {"pixel", pixel},
        {nullptr, nullptr},
    };
    // Each function is pushed above the table, hence index -2. The table stays on top afterwards
    // for the caller.
    for (const luaL_Reg* h = helpers; h->name; ++h) {
        lua_pushcfunction(L, h->func);
        lua_setfield(L, -2, h->name);
    }
}

} // namespace kiln::test
