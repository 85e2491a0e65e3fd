/*
 * Decodes hand-built ETC1 blocks with etc1_decode_block and etc1_decode_image, checking chosen
 * pixel channels against the base colour plus the modifier each pixel's index selects, and then
 * checks the PKM header helpers. A block is 8 bytes: colour bytes 0-2, byte 3 with the two table
 * numbers and the differential and flip flags, and pixel indices in bytes 4-7. setIndices fills
 * those last four bytes for a test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Etc1Codec.h"

using namespace kiln;

namespace {

using Bytes = std::vector<etc1_byte>;

// Pixel index bits: entry i of `values` (0..3) is the index of the pixel at
// x = i / 4, y = i % 4 (ETC1 numbers pixels down the columns).
void setIndices(Bytes& block, const int (&values)[16]) {
    // Bit 0 of pixel i's index goes to bit i and bit 1 to bit 16 + i. For example, index 3 at
    // pixel 0 sets bits 0 and 16, and index 2 sets only bit 16.
    uint32_t low = 0;
    for (int i = 0; i < 16; ++i) {
        const int v = values[i];
        low |= static_cast<uint32_t>(v & 1) << i;
        low |= static_cast<uint32_t>((v >> 1) & 1) << (16 + i);
    }
    // The 32-bit word is stored most significant byte first.
    block[4] = static_cast<etc1_byte>(low >> 24);
    block[5] = static_cast<etc1_byte>(low >> 16);
    block[6] = static_cast<etc1_byte>(low >> 8);
    block[7] = static_cast<etc1_byte>(low);
}

}  // namespace

TEST(Etc1CodecTest, IndividualModeModifiersAndSubBlocks) {
    // Left half colour (8, 4, 2) x 17, right half (1, 2, 3) x 17; tables 0 and 7; no flip.
    Bytes block = {0x81, 0x42, 0x23, (0 << 5) | (7 << 2), 0, 0, 0, 0};
    // Byte 3 holds the first sub-block's table in bits 7-5 and the second's in bits 4-2; the
    // differential and flip bits 1 and 0 are clear here. Each 4-bit colour is widened by x17, e.g.
    // 8 becomes 0x88.
    const int indices[16] = {0, 1, 2, 3, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3};
    setIndices(block, indices);
    etc1_byte out[48];
    etc1_decode_block(block.data(), out);
    // Output is row-major with 3 bytes per pixel, so (x, y, channel) sits at (y * 4 + x) * 3 +
    // channel.
    auto at = [&out](int x, int y, int ch) { return out[(y * 4 + x) * 3 + ch]; };
    // Left sub-block, table 0: +2, +8, -2, -8.
    EXPECT_EQ(at(0, 0, 0), 0x88 + 2);
    // Pixel (0, y) has entry y of indices, so y = 0..3 picks indices 0..3 and the matching table-0
    // modifier.
    EXPECT_EQ(at(0, 1, 0), 0x88 + 8);
    EXPECT_EQ(at(0, 2, 0), 0x88 - 2);
    EXPECT_EQ(at(0, 3, 0), 0x88 - 8);
    EXPECT_EQ(at(0, 3, 2), 0x22 - 8);
    // Right sub-block, table 7: +47, +183, -47, -183 (clamped).
    EXPECT_EQ(at(2, 0, 0), 0x11 + 47);
    EXPECT_EQ(at(2, 1, 0), 0x11 + 183);
    EXPECT_EQ(at(2, 2, 0), 0);
    EXPECT_EQ(at(3, 0, 2), 0);
    // (2, 1) is entry 9 with index 1: 0x33 + 183 = 234, which still fits.
    EXPECT_EQ(at(2, 1, 2), 0x33 + 183);
}

TEST(Etc1CodecTest, DifferentialModeAndFlip) {
    // Base (16, 8, 4) in 5 bits, delta (-1, +1, 0); differential and flip bits set.
    const unsigned r = 16, g = 8, b = 4;
    // Each colour byte is a 5-bit base shifted up by 3 over a 3-bit signed delta; 7 is -1 and 1 is
    // +1. Byte 3 = 0x03 sets the differential and flip flags with table 0 for both halves.
    Bytes block = {static_cast<etc1_byte>((r << 3) | 7), static_cast<etc1_byte>((g << 3) | 1),
                   static_cast<etc1_byte>((b << 3) | 0), 0x03, 0, 0, 0, 0};
    const int indices[16] = {};
    setIndices(block, indices);
    etc1_byte out[48];
    etc1_decode_block(block.data(), out);
    // Widens 5 bits to 8 by repeating the top 3 bits, e.g. 16 becomes 128 | 4 = 132.
    auto extend = [](unsigned v) { return static_cast<int>((v << 3) | (v >> 2)); };
    // Flipped: the top two rows are the first sub-block, the bottom two the second.
    EXPECT_EQ(out[0], extend(16) + 2);
    EXPECT_EQ(out[(1 * 4 + 3) * 3 + 1], extend(8) + 2);
    // The second sub-block's colour is base plus delta: (16 - 1, 8 + 1, 4 + 0) = (15, 9, 4).
    EXPECT_EQ(out[(2 * 4 + 0) * 3 + 0], extend(15) + 2);
    EXPECT_EQ(out[(3 * 4 + 3) * 3 + 1], extend(9) + 2);
    EXPECT_EQ(out[(3 * 4 + 3) * 3 + 2], extend(4) + 2);
}

TEST(Etc1CodecTest, ImageDecodingCropsAndPacks) {
    Bytes blocks;
    for (int i = 0; i < 4; ++i) {
        // Individual mode with both 4-bit red nibbles equal to i, so block i decodes to red i *
        // 0x11 + 2 everywhere.
        Bytes b = {static_cast<etc1_byte>(i * 0x11), 0, 0, 0, 0, 0, 0, 0};
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    // A 5 x 6 image needs 2 x 2 blocks. The 3 extra bytes, preset to 0xAB, show whether anything
    // is written past the cropped image.
    Bytes rgb(5 * 6 * 3 + 3, 0xAB);
    // Pixel size 3 with a row stride of exactly 5 * 3 = 15 bytes. Block pixels beyond x = 4 or y =
    // 5 are dropped.
    ASSERT_EQ(etc1_decode_image(blocks.data(), rgb.data(), 5, 6, 3, 5 * 3), 0);
    EXPECT_EQ(rgb[0], 0x00 + 2);
    EXPECT_EQ(rgb[4 * 3], 0x11 + 2);               // (4, 0): second block
    EXPECT_EQ(rgb[(5 * 5 + 0) * 3], 0x22 + 2);     // (0, 5): third block
    EXPECT_EQ(rgb[(5 * 5 + 4) * 3], 0x33 + 2);     // (4, 5): fourth block
    EXPECT_EQ(rgb[5 * 6 * 3], 0xAB);               // nothing written past the image

    Bytes packed(4 * 4 * 2);
    ASSERT_EQ(etc1_decode_image(blocks.data(), packed.data(), 4, 4, 2, 8), 0);
    // Pixel size 2 packs RGB565, read here little-endian. The first pixel is (2, 2, 2), and every
    // channel loses its low bits, so the packed value is 0.
    EXPECT_EQ(packed[0] | (packed[1] << 8), ((2 >> 3) << 11) | ((2 >> 2) << 5) | (2 >> 3));
    // Pixel size 4 is rejected with -1.
    EXPECT_EQ(etc1_decode_image(blocks.data(), packed.data(), 4, 4, 4, 16), -1);
    // 5 x 6 rounds up to 2 x 2 blocks of 8 bytes, 32 in all.
    EXPECT_EQ(etc1_get_encoded_data_size(5, 6), 4u * 8u);
}

TEST(Etc1CodecTest, PkmHeaderValidity) {
    struct Case {
        const char* name;
        unsigned encodedWidth, encodedHeight, width, height, format;
        bool valid;
    } cases[] = {
        {"exact", 8, 8, 8, 8, 0, true},
        {"padded by 3", 8, 4, 5, 1, 0, true},
        {"padded by 4", 8, 8, 4, 8, 0, false},
        {"encoded smaller", 4, 8, 5, 8, 0, false},
        {"format 1", 8, 8, 8, 8, 1, false},
    };
    for (const Case& c : cases) {
        // The header is the "PKM 10" magic followed by five big-endian 16-bit fields: format,
        // encoded width and height, then width and height. It is valid only with format 0 and
        // encoded sizes equal to the real ones rounded up to a multiple of 4. For example, width 5
        // needs 8, and height 1 needs 4.
        Bytes header = {'P', 'K', 'M', ' ', '1', '0'};
        for (unsigned v : {c.format, c.encodedWidth, c.encodedHeight, c.width, c.height}) {
            header.push_back(static_cast<etc1_byte>(v >> 8));
            header.push_back(static_cast<etc1_byte>(v));
        }
        EXPECT_EQ(etc1_pkm_is_valid(header.data()) != 0, c.valid) << c.name;
        // Width and height are read back whatever the validity.
        EXPECT_EQ(etc1_pkm_get_width(header.data()), c.width);
        EXPECT_EQ(etc1_pkm_get_height(header.data()), c.height);
    }
    Bytes header(16);
    // A header written for a 6 x 3 image passes the check, and changing one magic byte makes it
    // fail.
    etc1_pkm_format_header(header.data(), 6, 3);
    EXPECT_TRUE(etc1_pkm_is_valid(header.data()));
    header[3] = 'X';
    EXPECT_FALSE(etc1_pkm_is_valid(header.data()));
}
