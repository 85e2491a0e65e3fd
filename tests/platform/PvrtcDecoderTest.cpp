#include <gtest/gtest.h>

#include <vector>

#include "ImageFixtures.h"
#include "platform/PvrtcDecoder.h"

using namespace kiln;
using imagefixtures::Bytes;
using imagefixtures::pvrtcOpaqueBlock;

namespace {

Bytes repeat(const Bytes& block, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

Bytes pixelAt(const Bytes& image, int width, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return Bytes(image.begin() + at, image.begin() + at + 4);
}

// The 4-bit modulation word with every pixel at the same 2-bit value.
uint32_t allPixels(uint32_t value) {
    uint32_t word = 0;
    for (int i = 0; i < 16; ++i) {
        word |= value << (2 * i);
    }
    return word;
}

}  // namespace

TEST(PvrtcDecoderTest, ModulationMixesColoursAAndB) {
    // A black, B white (5:5:5 all ones); weights 0, 3, 5, 8 of 8.
    struct Case {
        uint32_t value;
        bool punchThrough;
        int expected;
        int alpha;
    } cases[] = {
        {0, false, 0, 255},   {1, false, 95, 255},  {2, false, 159, 255}, {3, false, 255, 255},
        {1, true, 127, 255},  {2, true, 127, 0},    {3, true, 255, 255},
    };
    for (const Case& c : cases) {
        const Bytes block = pvrtcOpaqueBlock(0x0000, 0x7FFF, allPixels(c.value), c.punchThrough);
        Bytes out(8 * 8 * 4);
        ASSERT_EQ(PVRTDecompressPVRTC(repeat(block, 4).data(), 0, 8, 8, out.data()), 32);
        const Bytes p = pixelAt(out, 8, 3, 5);
        EXPECT_EQ(p[0], c.expected) << c.value << " " << c.punchThrough;
        EXPECT_EQ(p[3], c.alpha) << c.value << " " << c.punchThrough;
    }
}

TEST(PvrtcDecoderTest, BlocksFollowTheTwiddledLayout) {
    // 4 x 2 blocks of 4x4 pixels; each block its own red level. Block (x, y)
    // sits at the Morton index of (x, y) with y in the low bit.
    const int blocksX = 4, blocksY = 2;
    Bytes data(blocksX * blocksY * 8);
    auto twiddled = [](int x, int y) { return (y & 1) | ((x & 1) << 1) | ((x >> 1) << 2); };
    for (int y = 0; y < blocksY; ++y) {
        for (int x = 0; x < blocksX; ++x) {
            const uint16_t red = static_cast<uint16_t>((y * blocksX + x + 1) * 3) << 10;
            const Bytes block = pvrtcOpaqueBlock(red, red, 0, false);
            std::copy(block.begin(), block.end(), data.begin() + twiddled(x, y) * 8);
        }
    }
    Bytes out(16 * 8 * 4);
    ASSERT_NE(PVRTDecompressPVRTC(data.data(), 0, 16, 8, out.data()), 0);
    // Halfway between the centres of blocks (0, 0) and (1, 0) the colours mix evenly.
    const int left = 3 * 16, right = 6 * 16;
    const int mixed = (left / 2 + right / 2);
    EXPECT_EQ(pixelAt(out, 16, 4, 2)[0], (mixed >> 6) + (mixed >> 1));
    for (int y = 0; y < blocksY; ++y) {
        for (int x = 0; x < blocksX; ++x) {
            // The pixel at a block's centre takes that block's colour alone.
            const int r5 = (y * blocksX + x + 1) * 3;
            const int expected = ((r5 * 16) >> 6) + ((r5 * 16) >> 1);
            EXPECT_EQ(pixelAt(out, 16, x * 4 + 2, y * 4 + 2)[0], expected) << x << "," << y;
        }
    }
}

TEST(PvrtcDecoderTest, TwoBitModesAndSmallImages) {
    // One bit per pixel: set bits take colour B.
    const Bytes block = pvrtcOpaqueBlock(0x0000, 0x7FFF, 0x0000FFFFu, false);
    Bytes out(16 * 8 * 4);
    ASSERT_EQ(PVRTDecompressPVRTC(repeat(block, 4).data(), 1, 16, 8, out.data()), 32);
    EXPECT_EQ(pixelAt(out, 16, 0, 0)[0], 255);   // bit 0
    EXPECT_EQ(pixelAt(out, 16, 7, 1)[0], 255);   // bit 15
    EXPECT_EQ(pixelAt(out, 16, 0, 2)[0], 0);     // bit 16

    // Interpolated mode with every stored value 3: the rest average to 8 too.
    const Bytes interp = pvrtcOpaqueBlock(0x0000, 0x7FFF, 0xFFFFFFFEu, true);
    ASSERT_NE(PVRTDecompressPVRTC(repeat(interp, 4).data(), 1, 16, 8, out.data()), 0);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(pixelAt(out, 16, x, 1)[0], 255) << x;
    }

    // Images below two blocks each way still read two blocks each way.
    Bytes tiny(4 * 4 * 4);
    const Bytes grey = pvrtcOpaqueBlock(0x4210, 0x4210, 0, false);
    EXPECT_EQ(pvrtcLevelSize(4, 4, false), 32u);
    EXPECT_EQ(pvrtcLevelSize(8, 2, true), 32u);
    ASSERT_EQ(PVRTDecompressPVRTC(repeat(grey, 4).data(), 0, 4, 4, tiny.data()), 32);
    EXPECT_EQ(pixelAt(tiny, 4, 3, 3)[1], ((16 * 16) >> 6) + ((16 * 16) >> 1));

    // Block counts that are not powers of two can't be laid out.
    Bytes wide(12 * 4 * 4);
    EXPECT_EQ(PVRTDecompressPVRTC(repeat(grey, 6).data(), 0, 12, 4, wide.data()), 0);
}
