/*
 * Checks the readers that turn Lua values into engine types, and the writers that push engine
 * types back as Lua tables, each test on its own LuaStack. On a value of the wrong type most
 * readers return false and leave the output as it was. Numbers are truncated and pinned to each
 * integer type's range, and missing or non-numeric table keys read as zero, including keys served
 * by a metatable. Writers produce tables that the matching readers turn back into equal values.
 * push leaves exactly one value on top, and every test must pop it, because TearDown fails on a
 * non-empty stack.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/AffineTransform.h"
#include "core/AutoreleasePool.h"
#include "core/Geometry.h"
#include "core/Types.h"
#include "core/math/KilnMath.h"
#include "renderer/GLProgram.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "support/LuaTestState.h"
#include "platform/FontDefinition.h"
#include "text/TTFConfig.h"

namespace kiln {
namespace {

class LuaBasicConversionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        stack = LuaStack::create();
        // Retained so the stack lives through the whole test. TearDown releases it and then clears
        // the current autorelease pool.
        stack->retain();
        L = stack->getLuaState();
    }
    void TearDown() override {
        EXPECT_EQ(0, lua_gettop(L));
        stack->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Pushes the value of a Lua expression.
    void push(const std::string& expression) {
        // Prefixing "return " makes the expression the chunk's single result. The call asks for
        // exactly one result, so the stack grows by one even for nil.
        ASSERT_EQ(0, luaL_loadstring(L, ("return " + expression).c_str())) << expression;
        ASSERT_EQ(0, lua_pcall(L, 0, 1, 0)) << lua_tostring(L, -1);
    }

    // Reads the Lua field `key` of the table on top as a number.
    double field(const char* key) {
        // A missing or non-numeric key yields 0, as lua_tonumber gives for such values.
        lua_getfield(L, -1, key);
        double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaBasicConversionsTest, IntegerReadersTruncateAndPinToTheirRange) {
    struct Case {
        const char* lua;
        bool ok;
        int32_t i32;
        uint32_t u32;
        uint16_t u16;
        long i64;
    };
    const int32_t keep = 77;  // what a failing reader must leave in place
    // -2.9 truncates to -2. The unsigned 32-bit reader pins negatives to 0, while the 16-bit one
    // wraps small overflows: -2 gives 65536 - 2 = 65534, and 70000 gives 70000 - 65536 = 4464.
    // Far-out values pin instead: 3e9 gives INT32_MAX and 65535, and -3e9 gives INT32_MIN and 0.
    // NaN from 0/0 reads as 0, and non-numeric values fail.
    const Case cases[] = {
        {"2.9", true, 2, 2, 2, 2},
        {"-2.9", true, -2, 0, 65534, -2},
        {"'12'", true, 12, 12, 12, 12},
        {"70000", true, 70000, 70000, 4464, 70000},
        {"-1", true, -1, 0, 65535, -1},
        {"-5", true, -5, 0, 65531, -5},
        {"3e9", true, 2147483647, 3000000000u, 65535, 3000000000L},
        {"-3e9", true, INT32_MIN, 0, 0, -3000000000L},
        {"1e300", true, INT32_MAX, UINT32_MAX, 65535, INT64_MAX},
        {"0/0", true, 0, 0, 0, 0},
        {"'abc'", false, keep, keep, keep, keep},
        {"nil", false, keep, keep, keep, keep},
        {"{}", false, keep, keep, keep, keep},
        {"true", false, keep, keep, keep, keep},
    };
    for (const Case& c : cases) {
        push(c.lua);
        // Every output starts at keep, so a failing reader that wrote nothing still compares equal
        // to keep in the table.
        int32_t i32 = keep;
        uint32_t u32 = keep;
        uint16_t u16 = keep;
        // The unsigned short reader is checked against the u16 column and the ssize_t reader
        // against the long column.
        unsigned short us = keep;
        long i64 = keep;
        ssize_t ss = keep;
        EXPECT_EQ(c.ok, luaval_to_int32(L, -1, &i32)) << c.lua;
        EXPECT_EQ(c.ok, luaval_to_uint32(L, -1, &u32)) << c.lua;
        EXPECT_EQ(c.ok, luaval_to_uint16(L, -1, &u16)) << c.lua;
        EXPECT_EQ(c.ok, luaval_to_ushort(L, -1, &us)) << c.lua;
        EXPECT_EQ(c.ok, luaval_to_long(L, -1, &i64)) << c.lua;
        EXPECT_EQ(c.ok, luaval_to_ssize(L, -1, &ss)) << c.lua;
        EXPECT_EQ(c.i32, i32) << c.lua;
        EXPECT_EQ(c.u32, u32) << c.lua;
        EXPECT_EQ(c.u16, u16) << c.lua;
        EXPECT_EQ(c.u16, us) << c.lua;
        EXPECT_EQ(c.i64, i64) << c.lua;
        EXPECT_EQ(c.i64, static_cast<long>(ss)) << c.lua;
        // Reading must neither push nor pop.
        EXPECT_EQ(1, lua_gettop(L)) << c.lua;
        lua_pop(L, 1);
    }
    double d = 0;
    // Numeric strings are accepted, so '1.5' reads as 1.5.
    push("'1.5'");
    EXPECT_TRUE(luaval_to_number(L, -1, &d));
    EXPECT_EQ(1.5, d);
    // A null state or a null output fails without writing anything. The '1.5' pushed above is
    // still on top and is popped next.
    EXPECT_FALSE(luaval_to_int32(nullptr, -1, nullptr));
    EXPECT_FALSE(luaval_to_int32(L, -1, nullptr));
    lua_pop(L, 1);
}

TEST_F(LuaBasicConversionsTest, BooleanAndStringReaders) {
    struct Case {
        const char* lua;
        bool boolOk;
        bool boolValue;
        bool textOk;
        std::string text;
    };
    // nil reads as false and as empty text. Numbers are not booleans, and booleans and tables are
    // not text. The Lua string a, zero byte, b reads as just "a", cut at the zero byte.
    const Case cases[] = {
        {"nil", true, false, true, ""},
        {"true", true, true, false, "kept"},
        {"false", true, false, false, "kept"},
        {"0", false, true, true, "0"},
        {"42", false, true, true, "42"},
        {"'a\\0b'", false, true, true, "a"},
        {"{}", false, true, false, "kept"},
    };
    for (const Case& c : cases) {
        push(c.lua);
        // Both outputs start at a non-default value, so a failing read shows as true and "kept".
        bool b = true;
        std::string text = "kept";
        EXPECT_EQ(c.boolOk, luaval_to_boolean(L, -1, &b)) << c.lua;
        EXPECT_EQ(c.boolValue, b) << c.lua;
        EXPECT_EQ(c.textOk, luaval_to_std_string(L, -1, &text)) << c.lua;
        EXPECT_EQ(c.text, text) << c.lua;
        lua_pop(L, 1);
    }
    // Reading a number as text leaves a number on the stack.
    push("42");
    std::string text;
    luaval_to_std_string(L, -1, &text);
    EXPECT_EQ(LUA_TNUMBER, lua_type(L, -1));
    lua_pop(L, 1);
}

TEST_F(LuaBasicConversionsTest, RecordReadersDefaultMissingKeysAndRejectNonTables) {
    Vec2 v2(9, 9);
    push("{}");
    // An empty table succeeds with both coordinates defaulted to 0.
    EXPECT_TRUE(luaval_to_vec2(L, -1, &v2));
    EXPECT_EQ(Vec2(0, 0), v2);
    lua_pop(L, 1);
    // '3' converts to 3, and 'abc' reads as 0.
    push("{x = '3', y = 'abc'}");
    EXPECT_TRUE(luaval_to_vec2(L, -1, &v2));
    EXPECT_EQ(3.0f, v2.x);
    EXPECT_EQ(0.0f, v2.y);
    lua_pop(L, 1);
    push("5");
    v2 = Vec2(9, 9);
    EXPECT_FALSE(luaval_to_vec2(L, -1, &v2));
    EXPECT_EQ(Vec2(9, 9), v2);
    lua_pop(L, 1);

    Color3B c3;
    // Channels wrap modulo 256: 256 becomes 0 and -1 becomes 255, while 12.7 truncates to 12.
    push("{r = 256, g = -1, b = 12.7}");
    EXPECT_TRUE(luaval_to_color3b(L, -1, &c3));
    EXPECT_EQ(0, c3.r);
    EXPECT_EQ(255, c3.g);
    EXPECT_EQ(12, c3.b);
    lua_pop(L, 1);

    Color4B c4;
    Color4F c4f;
    Vec3 v3;
    Vec4 v4;
    Quaternion q;
    Size size;
    Rect rect;
    // One table carrying every key serves seven readers, each taking only its own fields. Rect,
    // for example, takes x, y, width and height, giving (1, 2, 9, 10).
    push("{x = 1, y = 2, z = 3, w = 4, r = 5, g = 6, b = 7, a = 8, width = 9, height = 10}");
    EXPECT_TRUE(luaval_to_color4b(L, -1, &c4));
    EXPECT_TRUE(luaval_to_color4f(L, -1, &c4f));
    EXPECT_TRUE(luaval_to_vec3(L, -1, &v3));
    EXPECT_TRUE(luaval_to_vec4(L, -1, &v4));
    EXPECT_TRUE(luaval_to_quaternion(L, -1, &q));
    EXPECT_TRUE(luaval_to_size(L, -1, &size));
    EXPECT_TRUE(luaval_to_rect(L, -1, &rect));
    EXPECT_EQ(Color4B(5, 6, 7, 8), c4);
    EXPECT_EQ(8.0f, c4f.a);
    EXPECT_EQ(Vec3(1, 2, 3), v3);
    EXPECT_EQ(4.0f, v4.w);
    EXPECT_EQ(4.0f, q.w);
    EXPECT_EQ(Size(9, 10), size);
    EXPECT_EQ(Rect(1, 2, 9, 10), rect);
    lua_pop(L, 1);

    push("{x = 1}");
    EXPECT_TRUE(luaval_to_quaternion(L, -1, &q));
    // A missing w defaults to 0 like any other key, not to the identity quaternion's 1.
    EXPECT_EQ(0.0f, q.w);
    lua_pop(L, 1);

    // Keys supplied by a metatable are read like own keys.
    push("setmetatable({}, {__index = function(t, k) return k == 'width' and 7 or nil end})");
    // __index supplies width 7, and height comes back nil, so it reads as 0.
    EXPECT_TRUE(luaval_to_size(L, -1, &size));
    EXPECT_EQ(Size(7, 0), size);
    lua_pop(L, 1);
}

TEST_F(LuaBasicConversionsTest, NestedRecordsReadAtRelativePositions) {
    push("{pos = {x = 1, y = 2, z = 3}}");
    lua_getfield(L, -1, "pos");
    lua_pushnil(L);  // a reader given -2 must read the record below this
    Vec3 v;
    // With three slots on the stack, -2 is slot 2, the inner pos table. The reader must pop
    // whatever it pushes so the top stays at 3.
    EXPECT_TRUE(luaval_to_vec3(L, -2, &v));
    EXPECT_EQ(Vec3(1, 2, 3), v);
    EXPECT_EQ(3, lua_gettop(L));
    lua_settop(L, 0);
}

TEST_F(LuaBasicConversionsTest, AffineTransformNeedsEveryKeyAndMatrixNeedsSixteen) {
    AffineTransform t{9, 9, 9, 9, 9, 9};
    push("{a = 1, b = 2, c = 3, d = 4, tx = 5}");
    // Failure on the missing ty comes after the present keys were already written, so a is 1 and
    // tx is 5 while ty keeps 9.
    EXPECT_FALSE(luaval_to_affinetransform(L, -1, &t));
    EXPECT_EQ(1.0f, t.a);
    EXPECT_EQ(5.0f, t.tx);
    EXPECT_EQ(9.0f, t.ty);
    lua_pop(L, 1);

    affinetransform_to_luaval(L, AffineTransform{1, 2, 3, 4, 5, 6});
    EXPECT_EQ(5, field("tx"));
    EXPECT_EQ(6, field("ty"));
    AffineTransform back{};
    // The writer's table carries all six keys, so reading it back succeeds.
    EXPECT_TRUE(luaval_to_affinetransform(L, -1, &back));
    EXPECT_EQ(4.0f, back.d);
    lua_pop(L, 1);

    Mat4 m = Mat4::IDENTITY;
    push("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15}");
    // Fifteen entries are rejected before any is written, so m stays the identity.
    EXPECT_FALSE(luaval_to_mat4(L, -1, &m));
    EXPECT_EQ(Mat4::IDENTITY, m);
    lua_pop(L, 1);
    push("{1,2,'x',4,5,6,7,8,9,10,11,12,13,14,15,16}");
    // The 'x' at Lua index 3 lands in m.m[2] as 0, and index 16 lands in m.m[15].
    EXPECT_TRUE(luaval_to_mat4(L, -1, &m));
    EXPECT_EQ(0.0f, m.m[2]);
    EXPECT_EQ(16.0f, m.m[15]);
    lua_pop(L, 1);
    mat4_to_luaval(L, m);
    // The writer emits a flat 16-entry array that the reader accepts and turns back into an equal
    // matrix.
    EXPECT_EQ(16u, lua_objlen(L, -1));
    Mat4 again;
    EXPECT_TRUE(luaval_to_mat4(L, -1, &again));
    EXPECT_EQ(m, again);
    lua_pop(L, 1);
}

TEST_F(LuaBasicConversionsTest, WritersRoundTripThroughReaders) {
    vec2_to_luaval(L, Vec2(1.5f, -2));
    Vec2 v2;
    EXPECT_TRUE(luaval_to_vec2(L, -1, &v2));
    EXPECT_EQ(Vec2(1.5f, -2), v2);
    lua_pop(L, 1);

    rect_to_luaval(L, Rect(1, 2, 3, 4));
    EXPECT_EQ(3, field("width"));
    Rect r;
    EXPECT_TRUE(luaval_to_rect(L, -1, &r));
    EXPECT_EQ(Rect(1, 2, 3, 4), r);
    lua_pop(L, 1);

    color4b_to_luaval(L, Color4B(1, 2, 3, 255));
    EXPECT_EQ(255, field("a"));
    Color4B c;
    EXPECT_TRUE(luaval_to_color4b(L, -1, &c));
    EXPECT_EQ(Color4B(1, 2, 3, 255), c);
    lua_pop(L, 1);

    // The blend function is written as a table with numeric src and dst fields.
    blendfunc_to_luaval(L, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(0x302, field("src"));
    EXPECT_EQ(0x303, field("dst"));
    lua_pop(L, 1);

    Uniform uniform{3, 1, 0x1406, "u_color"};
    // The first brace value goes to location and the string to name.
    uniform_to_luaval(L, uniform);
    EXPECT_EQ(3, field("location"));
    lua_getfield(L, -1, "name");
    EXPECT_STREQ("u_color", lua_tostring(L, -1));
    // Pops the name and the uniform table together.
    lua_pop(L, 2);
    VertexAttrib attrib{2, 4, 0x1401, "a_color"};
    // The attribute's first brace value is exposed as index and its third as type.
    vertexattrib_to_luaval(L, attrib);
    EXPECT_EQ(2, field("index"));
    EXPECT_EQ(0x1401, field("type"));
    lua_pop(L, 1);

    // A null state pushes nothing and does not crash.
    vec3_to_luaval(nullptr, Vec3());
    quaternion_to_luaval(nullptr, Quaternion());
}

TEST_F(LuaBasicConversionsTest, FontDefinitionDefaultsAndGroups) {
    struct Case {
        const char* lua;
        const char* name;
        int size;
        Color3B fill;
        bool shadow;
        float blur;
        bool stroke;
        float strokeSize;
        Color3B strokeColor;
    };
    const Color3B red(255, 0, 0);
    // Missing keys reset name, size, fill and shadowEnabled to Arial, 32, white and false, but
    // keep the preset blur 0.5 and stroke size 0.25. A number name becomes text, a non-numeric
    // size reads as 0, and a non-table fill falls back to white. shadowBlur is read even when
    // shadows are disabled, and true alone sets blur 1. A non-boolean shadowEnabled counts as
    // false. Stroke keys are read only when stroke is enabled, which alone gives size 1 and blue,
    // and a colour of {r = 255} reads as red.
    const Case cases[] = {
        {"{}", "Arial", 32, Color3B::WHITE, false, 0.5f, false, 0.25f, Color3B::BLACK},
        {"{fontName = 12, fontSize = 'x', fontFillColor = {r = 255, g = 0, b = 0}}", "12", 0, red, false, 0.5f,
         false, 0.25f, Color3B::BLACK},
        {"{fontFillColor = 7}", "Arial", 32, Color3B::WHITE, false, 0.5f, false, 0.25f, Color3B::BLACK},
        {"{shadowEnabled = false, shadowBlur = 3}", "Arial", 32, Color3B::WHITE, false, 3, false, 0.25f,
         Color3B::BLACK},
        {"{shadowEnabled = true}", "Arial", 32, Color3B::WHITE, true, 1, false, 0.25f, Color3B::BLACK},
        {"{shadowEnabled = 'yes'}", "Arial", 32, Color3B::WHITE, false, 0.5f, false, 0.25f, Color3B::BLACK},
        {"{strokeEnabled = false, strokeSize = 3}", "Arial", 32, Color3B::WHITE, false, 0.5f, false, 0.25f,
         Color3B::BLACK},
        {"{strokeEnabled = true}", "Arial", 32, Color3B::WHITE, false, 0.5f, true, 1, Color3B::BLUE},
        {"{strokeEnabled = true, strokeSize = 3, strokeColor = {r = 255}}", "Arial", 32, Color3B::WHITE, false,
         0.5f, true, 3, red},
    };
    for (const Case& c : cases) {
        FontDefinition def;
        // The presets differ from the reader's defaults, which shows which fields it overwrites
        // and which it leaves alone.
        def._shadow._shadowBlur = 0.5f;
        def._stroke._strokeSize = 0.25f;
        def._shadow._shadowEnabled = true;
        def._fontFillColor = Color3B::BLACK;
        push(c.lua);
        EXPECT_TRUE(luaval_to_fontdefinition(L, -1, &def)) << c.lua;
        EXPECT_EQ(c.name, def._fontName) << c.lua;
        EXPECT_EQ(c.size, def._fontSize) << c.lua;
        // Alignment comes out 0 in every case.
        EXPECT_EQ(0, static_cast<int>(def._alignment)) << c.lua;
        EXPECT_EQ(c.fill, def._fontFillColor) << c.lua;
        EXPECT_EQ(c.shadow, def._shadow._shadowEnabled) << c.lua;
        EXPECT_EQ(c.blur, def._shadow._shadowBlur) << c.lua;
        EXPECT_EQ(c.stroke, def._stroke._strokeEnabled) << c.lua;
        EXPECT_EQ(c.strokeSize, def._stroke._strokeSize) << c.lua;
        EXPECT_EQ(c.strokeColor, def._stroke._strokeColor) << c.lua;
        EXPECT_EQ(1, lua_gettop(L)) << c.lua;
        lua_pop(L, 1);
    }

    FontDefinition def;
    def._fontName = "Thonburi";
    def._stroke._strokeEnabled = true;
    def._stroke._strokeSize = 2;
    // Shadows keep their default off while stroke is on, so the two booleans are written with
    // opposite values.
    fontdefinition_to_luaval(L, def);
    lua_getfield(L, -1, "shadowEnabled");
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_getfield(L, -2, "strokeEnabled");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 2);
    FontDefinition back;
    EXPECT_TRUE(luaval_to_fontdefinition(L, -1, &back));
    EXPECT_EQ("Thonburi", back._fontName);
    EXPECT_EQ(2.0f, back._stroke._strokeSize);
    lua_pop(L, 1);
    push("'text'");
    // A string is not a table, so the read fails.
    EXPECT_FALSE(luaval_to_fontdefinition(L, -1, &back));
    lua_pop(L, 1);
}

TEST_F(LuaBasicConversionsTest, TTFConfigDefaultsAndRoundTrip) {
    TTFConfig config("keep.ttf", 40, GlyphCollection::ASCII, "kept", true, 3);
    push("{}");
    // An empty table replaces every constructor value: empty path, size 0, NEHE glyphs, empty
    // custom glyphs, no distance field and outline 0.
    EXPECT_TRUE(luaval_to_ttfconfig(L, -1, &config));
    EXPECT_EQ("", config.fontFilePath);
    EXPECT_EQ(0, config.fontSize);
    EXPECT_EQ(GlyphCollection::NEHE, config.glyphs);
    EXPECT_STREQ("", config.customGlyphs);
    EXPECT_FALSE(config.distanceFieldEnabled);
    EXPECT_EQ(0, config.outlineSize);
    lua_pop(L, 1);

    // Size 18.7 truncates to 18, glyphs 3 is expected to read as CUSTOM, and the number 123 is
    // read as the custom glyph text "123".
    push("{fontFilePath = 'fonts/a.ttf', fontSize = 18.7, glyphs = 3, customGlyphs = 123, "
         "distanceFieldEnabled = true, outlineSize = 2}");
    EXPECT_TRUE(luaval_to_ttfconfig(L, -1, &config));
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);  // the numeric glyph text must outlive the table's stack slot
    EXPECT_EQ("fonts/a.ttf", config.fontFilePath);
    EXPECT_EQ(18, config.fontSize);
    EXPECT_EQ(GlyphCollection::CUSTOM, config.glyphs);
    EXPECT_STREQ("123", config.customGlyphs);
    EXPECT_TRUE(config.distanceFieldEnabled);

    config.customGlyphs = nullptr;
    // A null customGlyphs is written out as an empty string.
    ttfconfig_to_luaval(L, config);
    lua_getfield(L, -1, "customGlyphs");
    EXPECT_STREQ("", lua_tostring(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(2, field("outlineSize"));
    EXPECT_EQ(3, field("glyphs"));
    lua_pop(L, 1);
}

TEST_F(LuaBasicConversionsTest, PointArraysAndVectors) {
    // The sentinels are only compared and never dereferenced. They show that an empty table leaves
    // both outputs as they were.
    Vec2* points = reinterpret_cast<Vec2*>(0x1);
    int count = -1;
    push("{}");
    EXPECT_TRUE(luaval_to_array_of_vec2(L, -1, &points, &count));
    EXPECT_EQ(reinterpret_cast<Vec2*>(0x1), points);
    EXPECT_EQ(-1, count);
    lua_pop(L, 1);
    push("{{x = 1, y = 2}, 5}");
    // An element that is not a table fails the read and sets points to null.
    EXPECT_FALSE(luaval_to_array_of_vec2(L, -1, &points, &count));  // frees what it made (ASan checks)
    EXPECT_EQ(nullptr, points);
    lua_pop(L, 1);
    push("{{x = 1, y = 2}, {x = 3}}");
    ASSERT_TRUE(luaval_to_array_of_vec2(L, -1, &points, &count));
    lua_pop(L, 1);
    ASSERT_EQ(2, count);
    // {x = 3} reads as (3, 0). The array belongs to the caller, who frees it with delete[].
    EXPECT_EQ(Vec2(3, 0), points[1]);
    vec2_array_to_luaval(L, points, count);
    EXPECT_EQ(2u, lua_objlen(L, -1));
    lua_pop(L, 1);
    delete[] points;

    std::vector<int> ints{7};
    // The int reader appends to what the vector already holds, so 7 stays first. '2' converts, 3.5
    // truncates to 3, and 'x' and true are skipped. The float reader skips the same two values,
    // and the string reader turns numbers into text and skips only true.
    push("{1, '2', 'x', 3.5, true}");
    EXPECT_TRUE(luaval_to_std_vector_int(L, -1, &ints));
    EXPECT_EQ((std::vector<int>{7, 1, 2, 3}), ints);
    std::vector<float> floats;
    EXPECT_TRUE(luaval_to_std_vector_float(L, -1, &floats));
    EXPECT_EQ((std::vector<float>{1, 2, 3.5f}), floats);
    std::vector<std::string> texts;
    EXPECT_TRUE(luaval_to_std_vector_string(L, -1, &texts));
    EXPECT_EQ((std::vector<std::string>{"1", "2", "x", "3.5"}), texts);
    // A position above the top and a non-table both fail.
    EXPECT_FALSE(luaval_to_std_vector_int(L, 5, &ints));
    lua_pop(L, 1);
    // A string that looks like a list is still not a table.
    push("'1,2'");
    EXPECT_FALSE(luaval_to_std_vector_string(L, -1, &texts));
    lua_pop(L, 1);

    // The writer fills a 1-based array, so index 2 holds "b".
    ccvector_std_string_to_luaval(L, {"a", "b"});
    lua_rawgeti(L, -1, 2);
    EXPECT_STREQ("b", lua_tostring(L, -1));
    lua_pop(L, 2);
}

} // namespace
} // namespace kiln
