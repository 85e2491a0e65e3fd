/*
 * Expands the alpha half of a compressed 4x4 block into 16 byte alphas, either from 4-bit nibbles
 * or from an 8-entry palette blended between two end points, and writes a decoded block's palette
 * colours and alphas into RGBA rows.
 */
#include "platform/TexelBlock.h"

#include <cstddef>
#include <cstring>

namespace kiln {
namespace texelblock {

namespace {

void alphaPalette(uint8_t a0, uint8_t a1, uint8_t values[8]) {
    values[0] = a0;
    values[1] = a1;
    if (a0 >= a1) {
        for (int k = 1; k <= 6; ++k) {
            // When a0 >= a1 there are six blended steps; a0=255, a1=0 makes values[2] = 6*255/7 =
            // 218.
            values[k + 1] = static_cast<uint8_t>(((7 - k) * a0 + k * a1) / 7);
        }
    } else {
        for (int k = 1; k <= 4; ++k) {
            values[k + 1] = static_cast<uint8_t>(((5 - k) * a0 + k * a1) / 5);
        }
        values[6] = 0;
        values[7] = 255;
    }
}

}  // namespace

void explicitAlphas(const uint8_t* block, uint8_t alphas[16]) {
    const uint64_t bits = readU64(block);
    for (int i = 0; i < 16; ++i) {
        // Multiplying a nibble by 17 spreads 0..15 over 0..255: 0xF gives 255 and 0x8 gives 136.
        alphas[i] = static_cast<uint8_t>(((bits >> (4 * i)) & 0xF) * 17);
    }
}

void interpolatedAlphas(const uint8_t* block, uint8_t alphas[16]) {
    uint8_t values[8];
    alphaPalette(block[0], block[1], values);
    const uint64_t bits = readU64(block);
    for (int i = 0; i < 16; ++i) {
        // The 3-bit indices sit above the two end-point bytes.
        alphas[i] = values[(bits >> (16 + 3 * i)) & 0x7];
    }
}

void writeBlock(uint8_t* decoded, int width, int bx, int by, const uint8_t palette[4][4], uint32_t indices,
                const uint8_t* alphas) {
    for (int i = 0; i < 16; ++i) {
        const int px = bx * 4 + (i % 4);
        const int py = by * 4 + (i / 4);
        uint8_t* out = decoded + (static_cast<size_t>(py) * width + px) * 4;
        std::memcpy(out, palette[(indices >> (2 * i)) & 0x3], 4);
        if (alphas) {
            out[3] = alphas[i];
        }
    }
}

}  // namespace texelblock
}  // namespace kiln
