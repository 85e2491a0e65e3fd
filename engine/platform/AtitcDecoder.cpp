#include "platform/AtitcDecoder.h"

#include <cstring>

namespace kiln {

namespace {

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t readU64(const uint8_t* p) {
    return static_cast<uint64_t>(readU32(p)) | (static_cast<uint64_t>(readU32(p + 4)) << 32);
}

uint8_t sixBits(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Colour 0 is 1:5:5:5 (bit 15 selects the alternative mode), colour 1 is 5:6:5.
void unpackColour0(uint16_t c, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>((c & 0x1F) << 3);
    out[1] = sixBits((c >> 4) & 0x3F);
    out[2] = static_cast<uint8_t>(((c >> 10) & 0x1F) << 3);
}

void unpackColour1(uint16_t c, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>((c & 0x1F) << 3);
    out[1] = sixBits((c >> 5) & 0x3F);
    out[2] = static_cast<uint8_t>(((c >> 11) & 0x1F) << 3);
}

uint8_t oneThird(unsigned a, unsigned b) { return static_cast<uint8_t>(((2 * a + b) * 21) >> 6); }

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

void alphaPalette(uint8_t a0, uint8_t a1, uint8_t values[8]) {
    values[0] = a0;
    values[1] = a1;
    if (a0 >= a1) {
        for (int k = 1; k <= 6; ++k) {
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

void atitc_decode(const uint8_t* encoded, uint8_t* decoded, int width, int height,
                  ATITCDecodeFlag decodeFlag) {
    if (encoded == nullptr || decoded == nullptr || width < 4 || height < 4) {
        return;
    }
    const bool hasAlphaBlock = decodeFlag != ATITCDecodeFlag::ATC_RGB;
    const int blockBytes = hasAlphaBlock ? 16 : 8;
    const int blocksPerRow = (width + 3) / 4;
    for (int by = 0; by < height / 4; ++by) {
        for (int bx = 0; bx < width / 4; ++bx) {
            const uint8_t* block =
                encoded + (static_cast<size_t>(by) * blocksPerRow + bx) * static_cast<size_t>(blockBytes);
            uint8_t alphas[16] = {};
            if (decodeFlag == ATITCDecodeFlag::ATC_EXPLICIT_ALPHA) {
                const uint64_t bits = readU64(block);
                for (int i = 0; i < 16; ++i) {
                    alphas[i] = static_cast<uint8_t>(((bits >> (4 * i)) & 0xF) * 17);
                }
            } else if (decodeFlag == ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA) {
                uint8_t values[8];
                alphaPalette(block[0], block[1], values);
                const uint64_t bits = readU64(block);
                for (int i = 0; i < 16; ++i) {
                    alphas[i] = values[(bits >> (16 + 3 * i)) & 0x7];
                }
            }
            const uint8_t* colourBlock = block + (hasAlphaBlock ? 8 : 0);
            uint8_t palette[4][4];
            colourPalette(colourBlock, palette);
            const uint32_t indices = readU32(colourBlock + 4);
            for (int i = 0; i < 16; ++i) {
                const int px = bx * 4 + (i % 4);
                const int py = by * 4 + (i / 4);
                uint8_t* out = decoded + (static_cast<size_t>(py) * width + px) * 4;
                std::memcpy(out, palette[(indices >> (2 * i)) & 0x3], 4);
                if (hasAlphaBlock) {
                    out[3] = alphas[i];
                }
            }
        }
    }
}

}  // namespace kiln
