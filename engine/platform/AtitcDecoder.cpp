/*
 * Decodes ATC-compressed texture levels by walking 4x4 blocks through the texelblock helpers. The
 * optional 8-byte alpha half of each block is unpacked into 16 alphas. Its 8-byte colour half
 * gives two endpoint colours, which become a four-entry palette, and 32 bits of 2-bit indices pick
 * a palette entry for each pixel.
 */
#include "platform/AtitcDecoder.h"

#include <cstring>

#include "platform/TexelBlock.h"

namespace kiln {

namespace {

using texelblock::oneThird;
using texelblock::readU16;
using texelblock::readU32;

// Widens 6 bits to 8 by repeating the top bits: 63 gives 252 | 3 = 255, and 0 stays 0.
uint8_t sixBits(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Colour 0 is 1:5:5:5 (bit 15 selects the alternative mode), colour 1 is 5:6:5.
void unpackColour0(uint16_t c, uint8_t out[3]) {
    // Red sits in the low bits. The 5-bit fields are only shifted up, so 31 becomes 248, not 255.
    out[0] = static_cast<uint8_t>((c & 0x1F) << 3);
    out[1] = sixBits((c >> 4) & 0x3F);
    out[2] = static_cast<uint8_t>(((c >> 10) & 0x1F) << 3);
}

void unpackColour1(uint16_t c, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>((c & 0x1F) << 3);
    out[1] = sixBits((c >> 5) & 0x3F);
    out[2] = static_cast<uint8_t>(((c >> 11) & 0x1F) << 3);
}

void colourPalette(const uint8_t* block, uint8_t palette[4][4]) {
    const uint16_t c0 = readU16(block);
    const uint16_t c1 = readU16(block + 2);
    uint8_t a[3];
    uint8_t b[3];
    unpackColour0(c0, a);
    unpackColour1(c1, b);
    for (int i = 0; i < 4; ++i) {
        palette[i][3] = 255;
    }
    // With bit 15 clear, two entries lie a third of the way between the endpoints. With it set,
    // entry 0 is all zero and entry 1 is a minus a quarter of b, clamped at 0: a=200 and b=120
    // give 170.
    if ((c0 & 0x8000) == 0) {
        for (int ch = 0; ch < 3; ++ch) {
            palette[0][ch] = a[ch];
            palette[1][ch] = oneThird(a[ch], b[ch]);
            palette[2][ch] = oneThird(b[ch], a[ch]);
            palette[3][ch] = b[ch];
        }
    } else {
        std::memset(palette[0], 0, 4);
        for (int ch = 0; ch < 3; ++ch) {
            const int v = a[ch] - b[ch] / 4;
            palette[1][ch] = static_cast<uint8_t>(v < 0 ? 0 : v);
            palette[2][ch] = a[ch];
            palette[3][ch] = b[ch];
        }
    }
}

}  // namespace

void atitc_decode(const uint8_t* encoded, uint8_t* decoded, int width, int height,
                  ATITCDecodeFlag decodeFlag) {
    // Null buffers, or a level under 4 pixels on a side, return without writing anything to
    // decoded.
    if (encoded == nullptr || decoded == nullptr || width < 4 || height < 4) {
        return;
    }
    // Both alpha modes put an 8-byte alpha half before the colour half, so the block doubles to 16
    // bytes.
    const bool hasAlphaBlock = decodeFlag != ATITCDecodeFlag::ATC_RGB;
    const int blockBytes = hasAlphaBlock ? 16 : 8;
    texelblock::forEachBlock(encoded, width, height, blockBytes, [&](const uint8_t* block, int bx, int by) {
        uint8_t alphas[16] = {};
        if (decodeFlag == ATITCDecodeFlag::ATC_EXPLICIT_ALPHA) {
            texelblock::explicitAlphas(block, alphas);
        } else if (decodeFlag == ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA) {
            texelblock::interpolatedAlphas(block, alphas);
        }
        const uint8_t* colourBlock = block + (hasAlphaBlock ? 8 : 0);
        uint8_t palette[4][4];
        colourPalette(colourBlock, palette);
        // The 32 index bits follow the two endpoint colours, two bits per pixel.
        const uint32_t indices = readU32(colourBlock + 4);
        // Null alphas for ATC_RGB leave alpha to the palette entries.
        texelblock::writeBlock(decoded, width, bx, by, palette, indices, hasAlphaBlock ? alphas : nullptr);
    });
}

}  // namespace kiln
