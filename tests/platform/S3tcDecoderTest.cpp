/*
 * Exercises the DXT1, DXT3, DXT5 and ATC block decoders by packing 8- and 16-byte blocks by hand
 * and checking the RGBA bytes they produce. colourBlock, alphaBlock and explicitAlphaBlock lay out
 * endpoints and index bits little-endian, and concat places an alpha block ahead of its colour
 * block, as the DXT3, DXT5 and ATC alpha formats expect. pixel reads four bytes from a row-major
 * RGBA image. Expected blends come from third, so each palette entry can be checked against a
 * value computed in the test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/AtitcDecoder.h"
#include "platform/S3tcDecoder.h"

using namespace kiln;

namespace {

using Bytes = std::vector<uint8_t>;

// A colour block: two 16-bit colours and 16 two-bit indices (pixel 0 lowest).
Bytes colourBlock(uint16_t c0, uint16_t c1, const int (&indices)[16]) {
    // Pixel i takes bits 2i and 2i+1, masked to two bits; for kRamp each row packs to 0 | 1<<2 |
    // 2<<4 | 3<<6 = 0xE4, so the word is 0xE4E4E4E4.
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        bits |= static_cast<uint32_t>(indices[i] & 3) << (2 * i);
    }
    // Both colours and the index word go out low byte first.
    return {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1),
            static_cast<uint8_t>(c1 >> 8), static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

// An interpolated alpha block: a0, a1 and 16 three-bit indices.
Bytes alphaBlock(uint8_t a0, uint8_t a1, const int (&indices)[16]) {
    // Sixteen three-bit indices fill 48 bits, exactly the six bytes pushed after a0 and a1; index
    // i sits at bits 3i to 3i+2.
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        bits |= static_cast<uint64_t>(indices[i] & 7) << (3 * i);
    }
    Bytes out = {a0, a1};
    for (int i = 0; i < 6; ++i) {
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return out;
}

// Four bits per pixel fill 64 bits, eight bytes, with pixel 0 in the low nibble of byte 0.
Bytes explicitAlphaBlock(const int (&alphas)[16]) {
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        bits |= static_cast<uint64_t>(alphas[i] & 15) << (4 * i);
    }
    Bytes out;
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return out;
}

Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes pixel(const Bytes& image, int width, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return Bytes(image.begin() + at, image.begin() + at + 4);
}

// Each block row walks indices 0 to 3, so column x of every row uses index x.
const int kRamp[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};

// Roughly (2a + b) / 3 in integer steps: third(248, 0) = (496 * 21) >> 6 = 10416 >> 6 = 162.
uint8_t third(int a, int b) { return static_cast<uint8_t>(((2 * a + b) * 21) >> 6); }

}  // namespace

TEST(S3tcDecoderTest, Dxt1PalettesInBothModes) {
    // Red (0xF800) above blue (0x001F): four opaque colours.
    Bytes out(16 * 4, 0xCC);
    s3tc_decode(colourBlock(0xF800, 0x001F, kRamp).data(), out.data(), 4, 4, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixel(out, 4, 0, 0), (Bytes{248, 0, 0, 255}));
    EXPECT_EQ(pixel(out, 4, 1, 0), (Bytes{0, 0, 248, 255}));
    EXPECT_EQ(pixel(out, 4, 2, 0), (Bytes{third(248, 0), 0, third(0, 248), 255}));
    EXPECT_EQ(pixel(out, 4, 3, 3), (Bytes{third(0, 248), 0, third(248, 0), 255}));

    // First colour not greater: the third is the average, the fourth transparent black.
    s3tc_decode(colourBlock(0x001F, 0xF800, kRamp).data(), out.data(), 4, 4, S3TCDecodeFlag::DXT1);
    // Pixel (2, 1) has index 2, the average (248 + 0) / 2 = 124 in red and blue; pixel (3, 2) has
    // index 3.
    EXPECT_EQ(pixel(out, 4, 2, 1), (Bytes{124, 0, 124, 255}));
    EXPECT_EQ(pixel(out, 4, 3, 2), (Bytes{0, 0, 0, 0}));

    // Channel expansion: 31 -> 248 with zero low bits, 63 -> 255.
    const int zeros[16] = {};
    s3tc_decode(colourBlock(0xFFFF, 0, zeros).data(), out.data(), 4, 4, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixel(out, 4, 0, 0), (Bytes{248, 255, 248, 255}));
    // 0x07E0 & 0x0420 leaves 0x0420, a green field of 33, so the expected byte is 132 | 2 = 134,
    // with the top bits copied into the low bits.
    s3tc_decode(colourBlock(0x07E0 & 0x0420, 0, zeros).data(), out.data(), 4, 4, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixel(out, 4, 0, 0)[1], (33 << 2) | (33 >> 4));
}

TEST(S3tcDecoderTest, Dxt3AndDxt5Alpha) {
    int explicitAlphas[16];
    for (int i = 0; i < 16; ++i) {
        explicitAlphas[i] = i;
    }
    Bytes out(16 * 4);
    // DXT3 and DXT5 use the four-colour palette even when c0 <= c1.
    const Bytes colour = colourBlock(0x001F, 0xF800, kRamp);
    // Explicit alpha i must scale to i * 17, so 15 gives 255; pixel (3, 0) has colour index 3, one
    // third of c0 (blue) and two thirds of c1 (red).
    s3tc_decode(concat(explicitAlphaBlock(explicitAlphas), colour).data(), out.data(), 4, 4, S3TCDecodeFlag::DXT3);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixel(out, 4, i % 4, i / 4)[3], i * 17) << i;
    }
    EXPECT_EQ(pixel(out, 4, 3, 0)[0], third(248, 0));

    int indices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
    // With a0 = 255 above a1 = 0, indices 2 to 7 step from 6/7 down to 1/7 of a0: index 2 gives
    // 255 * 6 / 7 = 218.57, expected as 218.
    s3tc_decode(concat(alphaBlock(255, 0, indices), colour).data(), out.data(), 4, 4, S3TCDecodeFlag::DXT5);
    const uint8_t expectedHigh[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pixel(out, 4, i % 4, i / 4)[3], expectedHigh[i]) << i;
    }
    // With a0 = 0 not above a1 = 200, indices 2 to 5 step in fifths (40, 80, 120, 160) and indices
    // 6 and 7 are fixed at 0 and 255.
    s3tc_decode(concat(alphaBlock(0, 200, indices), colour).data(), out.data(), 4, 4, S3TCDecodeFlag::DXT5);
    const uint8_t expectedLow[8] = {0, 200, 40, 80, 120, 160, 0, 255};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pixel(out, 4, i % 4, i / 4)[3], expectedLow[i]) << i;
    }
}

TEST(S3tcDecoderTest, BlocksAreRowMajorAndSmallLevelsStayZero) {
    const int zeros[16] = {};
    const Bytes red = colourBlock(0xF800, 0, zeros);
    const Bytes green = colourBlock(0x07E0, 0, zeros);
    Bytes out(8 * 4 * 4, 0);
    // An 8x4 image holds two blocks side by side: x 0 to 3 read the red block, x 4 to 7 the green
    // one.
    s3tc_decode(concat(red, green).data(), out.data(), 8, 4, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixel(out, 8, 3, 3)[0], 248);
    EXPECT_EQ(pixel(out, 8, 4, 0)[1], 255);
    EXPECT_EQ(pixel(out, 8, 4, 0)[0], 0);

    Bytes small(2 * 2 * 4, 0);
    // A 2x2 level is smaller than one block; the test expects the zero-filled buffer to come back
    // unchanged.
    s3tc_decode(red.data(), small.data(), 2, 2, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(small, Bytes(16, 0));
}

TEST(AtitcDecoderTest, ColoursPalettesAndAlpha) {
    Bytes out(16 * 4);
    // Colour 0 (1:5:5:5): blue bits 0-4 go to byte 0, bits 10-14 to byte 2.
    // Colour 1 (5:6:5): bits 11-15 to byte 2.
    atitc_decode(colourBlock(0x001F, 0xF800, kRamp).data(), out.data(), 4, 4, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(pixel(out, 4, 0, 0), (Bytes{248, (1 << 2) | 0, 0, 255}));  // bit 4 of colour 0 lands in green
    EXPECT_EQ(pixel(out, 4, 3, 0), (Bytes{0, 0, 248, 255}));
    // In ATC the middle entries run the other way from DXT1: index 1 is two thirds c0, index 2 two
    // thirds c1, index 3 is c1 itself.
    EXPECT_EQ(pixel(out, 4, 1, 0), (Bytes{third(248, 0), third(4, 0), third(0, 248), 255}));
    EXPECT_EQ(pixel(out, 4, 2, 0), (Bytes{third(0, 248), third(0, 4), third(248, 0), 255}));

    // Alternative mode: 0 (transparent for ATC RGB), c0 - c1 / 4, c0, c1.
    const uint16_t c0 = 0x8000 | (16 << 10) | 16;  // byte 0 = 128, byte 2 = 128
    const uint16_t c1 = (8 << 11) | 8;              // byte 0 = 64, byte 2 = 64
    atitc_decode(colourBlock(c0, c1, kRamp).data(), out.data(), 4, 4, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(pixel(out, 4, 0, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(pixel(out, 4, 1, 0)[0], 128 - 16);
    EXPECT_EQ(pixel(out, 4, 1, 0)[2], 128 - 16);
    EXPECT_EQ(pixel(out, 4, 2, 0)[0], 128);
    EXPECT_EQ(pixel(out, 4, 3, 0)[2], 64);

    int alphas[16];
    for (int i = 0; i < 16; ++i) {
        alphas[i] = 15 - i;
    }
    // Alphas run 15 down to 0, so pixel 0 expands to 255 and pixel 15 to 0.
    atitc_decode(concat(explicitAlphaBlock(alphas), colourBlock(c0, c1, kRamp)).data(), out.data(), 4, 4,
                 ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
    EXPECT_EQ(pixel(out, 4, 0, 0)[3], 255);
    EXPECT_EQ(pixel(out, 4, 3, 3)[3], 0);

    // Only pixels 0 and 1 get indices 7 and 2; the rest are 0, which gives a0. With a0 above a1,
    // index 7 is 255 / 7 = 36.4, expected as 36.
    const int indices[16] = {7, 2};
    atitc_decode(concat(alphaBlock(255, 0, indices), colourBlock(0x001F, 0, kRamp)).data(), out.data(), 4, 4,
                 ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
    EXPECT_EQ(pixel(out, 4, 0, 0)[3], 36);
    EXPECT_EQ(pixel(out, 4, 1, 0)[3], 218);
    EXPECT_EQ(pixel(out, 4, 2, 0)[3], 255);
}
