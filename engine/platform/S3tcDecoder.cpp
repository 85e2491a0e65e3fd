/*
 * Decodes one DXT1, DXT3 or DXT5 level into RGBA pixels, block by block through
 * texelblock::forEachBlock. In DXT3 and DXT5 each 16-byte block starts with 8 bytes of alpha,
 * decoded by the explicit or interpolated helper. The colour half that follows gives a four-entry
 * palette and 2-bit indices. writeBlock writes the pixels, taking alpha from the block only when
 * one was decoded.
 */
#include "platform/S3tcDecoder.h"

#include <cstring>

#include "platform/TexelBlock.h"

namespace kiln {

namespace {

using texelblock::oneThird;
using texelblock::readU16;
using texelblock::readU32;

// 5:6:5 into bytes R, G, B: five bits in the top with zero low bits, six
// bits with their top two repeated below.
void unpack565(uint16_t c, uint8_t rgb[3]) {
    // Example: 0xFFFF gives 248, 255, 248; green becomes (63 << 2) | (63 >> 4) = 255.
    rgb[0] = static_cast<uint8_t>((c >> 11) << 3);
    const unsigned g = (c >> 5) & 0x3F;
    rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    rgb[2] = static_cast<uint8_t>((c & 0x1F) << 3);
}

// Fills the four palette entries as RGBA bytes.
void colourPalette(const uint8_t* block, bool dxt1, uint8_t palette[4][4]) {
    const uint16_t c0 = readU16(block);
    const uint16_t c1 = readU16(block + 2);
    unpack565(c0, palette[0]);
    unpack565(c1, palette[1]);
    palette[0][3] = 255;
    palette[1][3] = 255;
    // DXT3 and DXT5 always use four colours. DXT1 with c0 <= c1, equal values included, uses three
    // colours and transparent black.
    if (!dxt1 || c0 > c1) {
        for (int ch = 0; ch < 3; ++ch) {
            palette[2][ch] = oneThird(palette[0][ch], palette[1][ch]);
            palette[3][ch] = oneThird(palette[1][ch], palette[0][ch]);
        }
        palette[2][3] = 255;
        palette[3][3] = 255;
    } else {
        for (int ch = 0; ch < 3; ++ch) {
            palette[2][ch] = static_cast<uint8_t>((palette[0][ch] + palette[1][ch]) >> 1);
        }
        palette[2][3] = 255;
        std::memset(palette[3], 0, 4);
    }
}

}  // namespace

void s3tc_decode(const uint8_t* encoded, uint8_t* decoded, int width, int height,
                 S3TCDecodeFlag decodeFlag) {
    // Returns without writing anything for these inputs.
    if (encoded == nullptr || decoded == nullptr || width < 4 || height < 4) {
        return;
    }
    const bool hasAlphaBlock = decodeFlag != S3TCDecodeFlag::DXT1;
    const int blockBytes = hasAlphaBlock ? 16 : 8;
    texelblock::forEachBlock(encoded, width, height, blockBytes, [&](const uint8_t* block, int bx, int by) {
        uint8_t alphas[16];
        bool useAlpha = false;
        if (decodeFlag == S3TCDecodeFlag::DXT3) {
            texelblock::explicitAlphas(block, alphas);
            useAlpha = true;
        } else if (decodeFlag == S3TCDecodeFlag::DXT5) {
            texelblock::interpolatedAlphas(block, alphas);
            useAlpha = true;
        }
        // After a 16-byte alpha block, the colour data starts at byte 8.
        const uint8_t* colourBlock = block + (hasAlphaBlock ? 8 : 0);
        uint8_t palette[4][4];
        colourPalette(colourBlock, decodeFlag == S3TCDecodeFlag::DXT1, palette);
        const uint32_t indices = readU32(colourBlock + 4);
        texelblock::writeBlock(decoded, width, bx, by, palette, indices, useAlpha ? alphas : nullptr);
    });
}

}  // namespace kiln
