/*
 * Pins down the colour types' conversions and named constants, the blend factor pairs and the byte
 * layout of the interleaved vertex records. The layout checks are compile-time static_asserts, so
 * a changed member order or padding fails the build rather than a test run.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "core/Types.h"

using namespace kiln;

TEST(TypesTest, ColourConversions) {
    // Float channels scale by 255 and truncate: 0.5 gives 127 and 0.999 gives 254, rather than
    // rounding up.
    EXPECT_EQ(Color4B(Color4F(1, 0.5f, 0.999f, 0)), Color4B(255, 127, 254, 0));
    const Color4F f(Color3B(255, 127, 0));
    EXPECT_EQ(f.r, 1.0f);
    EXPECT_EQ(f.g, 127.0f / 255.0f);
    EXPECT_EQ(f.b, 0.0f);
    EXPECT_EQ(f.a, 1.0f);
    // Widening to four channels sets alpha to 255, and narrowing back drops alpha.
    EXPECT_EQ(Color4B(Color3B(1, 2, 3)), Color4B(1, 2, 3, 255));
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    // Out of range channels keep the low eight bits, without clamping.
    EXPECT_EQ(Color4B(Color4F(2.0f, -0.004f, 1.0f / 255.0f, 0.0f)).r, static_cast<uint8_t>(510 & 0xFF));
    EXPECT_EQ(Color3B(), Color3B(0, 0, 0));
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    EXPECT_EQ(Color4F(), Color4F(0, 0, 0, 0));
}

TEST(TypesTest, NamedColoursAndBlendSettings) {
    struct Case {
        Color3B c3;
        Color4B c4;
        Color4F cf;
        Color3B e3;
        Color4F ef;
    } cases[] = {
        {Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, Color3B(255, 255, 255), Color4F(1, 1, 1, 1)},
        {Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, Color3B(255, 127, 0), Color4F(1, 0.5f, 0, 1)},
        {Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, Color3B(166, 166, 166), Color4F(0.65f, 0.65f, 0.65f, 1)},
        {Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, Color3B(0, 0, 0), Color4F(0, 0, 0, 1)},
        {Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, Color3B(255, 0, 255), Color4F(1, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.c3, c.e3);
        EXPECT_EQ(c.c4, Color4B(c.e3));
        EXPECT_EQ(c.cf, c.ef);
    }
    EXPECT_EQ(BlendFunc::DISABLE, (BlendFunc{1, 0}));
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, (BlendFunc{1, 771}));
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, (BlendFunc{770, 771}));
    EXPECT_EQ(BlendFunc::ADDITIVE, (BlendFunc{770, 1}));
    EXPECT_TRUE(STD_STRING_EMPTY.empty());
}

TEST(TypesTest, VertexRecordsHaveTheInterleavedLayout) {
    // The record is 20 bytes: two position floats at offset 0, four colour bytes at 8 and two
    // texture floats at 12, with no padding.
    static_assert(sizeof(V2F_C4B_T2F) == 20, "");
    static_assert(offsetof(V2F_C4B_T2F, color) == 8, "");
    static_assert(offsetof(V2F_C4B_T2F, texCoord) == 12, "");
    static_assert(sizeof(V2F_C4B_T2F_Triangle) == 60, "");
    static_assert(sizeof(V3F_C4B_T2F) == 24, "");
    static_assert(offsetof(V3F_C4B_T2F, color) == 12, "");
    static_assert(offsetof(V3F_C4B_T2F, texCoord) == 16, "");
    // A quad is four 24-byte vertices in the order top-left, bottom-left, top-right, bottom-right,
    // at offsets 0, 24, 48 and 72.
    static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "");
    static_assert(offsetof(V3F_C4B_T2F_Quad, topLeft) == 0, "");
    static_assert(offsetof(V3F_C4B_T2F_Quad, bottomLeft) == 24, "");
    static_assert(offsetof(V3F_C4B_T2F_Quad, topRight) == 48, "");
    static_assert(offsetof(V3F_C4B_T2F_Quad, bottomRight) == 72, "");
    SUCCEED();
}
