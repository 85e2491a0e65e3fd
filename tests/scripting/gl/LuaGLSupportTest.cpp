/*
 * Exercises the helpers behind the Lua GL bindings and the registered gl module. Extension lists
 * are split on spaces and commas. Lua numbers are converted to GL integer types by truncation,
 * clamping or masking. Pixel block sizes are computed from size, format, type and a named
 * alignment whose value comes from the current GL context. The last test builds a bare Lua state,
 * registers the module into its globals and counts the gl table's functions.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "scripting/gl/LuaGLModule.h"
#include "scripting/gl/LuaGLSupport.h"
#include "support/GLTestContext.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace kiln::luagl {
namespace {

using Names = std::vector<std::string>;

TEST(LuaGLSupportTest, ExtensionsSplitWithoutEmptyOrPrefixedNames) {
    struct Case {
        const char* text;
        Names names;
    };
    const Case cases[] = {
        {"A B ", {"A", "B"}},
        {"A,B", {"A", "B"}},
        {"A  B", {"A", "B"}},  // a doubled separator leaves no blank at the start of B
        {", A ,, B,", {"A", "B"}},
        {"", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitExtensions(c.text), c.names) << (c.text ? c.text : "(null)");
    }
}

// Unsigned and int conversions truncate toward zero and clamp at the type's ends, with NaN giving
// 0. The byte and short conversions keep only the low 8 or 16 bits, so 0x12345 gives 0x2345.
TEST(LuaGLSupportTest, NumbersConvertAsTheGLParametersTakeThem) {
    EXPECT_EQ(numberToUnsigned(-1), 0u) << "negative: 0";
    EXPECT_EQ(numberToUnsigned(0x303 + 0.9), 0x303u) << "truncated";
    EXPECT_EQ(numberToUnsigned(1e12), 0xFFFFFFFFu) << "clamped";
    EXPECT_EQ(numberToUnsigned(0.0 / 0.0), 0u);
    EXPECT_EQ(numberToInt(-2.7), -2);
    EXPECT_EQ(numberToInt(1e12), 2147483647);
    EXPECT_EQ(numberToByte(0x1FF), 0xFF) << "the low 8 bits";
    EXPECT_EQ(numberToShort(0x12345), 0x2345);
}

// The block sizes that bound every pixel read and upload.
TEST(LuaGLSupportTest, PixelBlocksFollowFormatTypeAndAlignment) {
    // Each case's alignment names a GL pixel-store parameter whose value is taken from the
    // context, so one must be current. Pack is set to 4 and unpack to 1 here so that the two cases
    // pad differently.
    ASSERT_TRUE(test::ensureGLContext());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    struct Case {
        GLsizei w, h;
        GLenum format, type, alignment;
        long bytes;
    };
    // A 3-pixel RGB row is 9 bytes. With pack alignment 4, every row but the last is padded to 12,
    // giving 21, while unpack alignment 1 gives 18. Empty or negative sizes give 0, and an unknown
    // format or type gives -1.
    const Case cases[] = {
        {1, 1, GL_RGBA, GL_UNSIGNED_BYTE, GL_PACK_ALIGNMENT, 4},
        {3, 2, GL_RGB, GL_UNSIGNED_BYTE, GL_PACK_ALIGNMENT, 12 + 9},  // rows padded to 4
        {3, 2, GL_RGB, GL_UNSIGNED_BYTE, GL_UNPACK_ALIGNMENT, 18},
        {2, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_UNPACK_ALIGNMENT, 8},
        {5, 1, GL_ALPHA, GL_UNSIGNED_BYTE, GL_UNPACK_ALIGNMENT, 5},
        {0, 9, GL_RGBA, GL_UNSIGNED_BYTE, GL_PACK_ALIGNMENT, 0},
        {-3, 9, GL_RGBA, GL_UNSIGNED_BYTE, GL_PACK_ALIGNMENT, 0},
        {2, 2, 0x1234, GL_UNSIGNED_BYTE, GL_PACK_ALIGNMENT, -1},
        {2, 2, GL_RGBA, 0x1234, GL_PACK_ALIGNMENT, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixelBlockBytes(c.w, c.h, c.format, c.type, c.alignment), c.bytes)
            << c.w << "x" << c.h << " " << c.format << " " << c.type;
    }
    // Restores the unpack alignment to the GL default of 4, since the shared context carries it
    // into later tests.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// The module on a bare Lua state: 128 functions, 36 of them named with an
// underscore, each testing its arguments.
TEST(LuaGLSupportTest, TheModuleHoldsItsFunctions) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    registerGLModule(L);
    // Drops the globals table pushed for the registration, so the stack holds only the gl table
    // below the traversal.
    lua_settop(L, 0);
    lua_getglobal(L, "gl");
    ASSERT_TRUE(lua_istable(L, -1));
    int functions = 0;
    int underscored = 0;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_isfunction(L, -1)) {
            ++functions;
            underscored += lua_tostring(L, -2)[0] == '_' ? 1 : 0;
        }
        lua_pop(L, 1);
    }
    EXPECT_EQ(functions, kFunctionCount);
    EXPECT_EQ(underscored, 36);
    // One argument where glBlendFunc takes two must raise a Lua error whose message names the GL
    // function. luaL_dostring returns 1 on that error.
    ASSERT_EQ(luaL_dostring(L, "gl.blendFunc(1)"), 1);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("error in function 'glBlendFunc'"), std::string::npos)
        << lua_tostring(L, -1);
    lua_close(L);
}

}  // namespace
}  // namespace kiln::luagl
