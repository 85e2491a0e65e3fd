/*
 * Decodes ETC1-compressed textures and reads and writes the 16-byte PKM header. etc1_decode_image
 * walks the 8-byte blocks row by row, expands each through etc1_decode_block into a 4x4 RGB888
 * scratch tile, then copies the part of the tile that lies inside the image to the output as
 * RGB888 or RGB565. Header fields are big-endian 16-bit values handled by readBE16 and writeBE16.
 */
#include "platform/Etc1Codec.h"

#include <cstring>

namespace kiln {

namespace {

// Intensity modifiers per table codeword: the small and the large step.
const int kModifierTable[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42},
                                  {18, 60}, {24, 80}, {33, 106}, {47, 183}};

// The six bytes every PKM header starts with; compared and written verbatim.
const etc1_byte kMagic[6] = {'P', 'K', 'M', ' ', '1', '0'};

// Keeps base plus modifier inside a byte: 250 + 29 gives 255, 5 - 17 gives 0.
inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Widens 4 bits to 8 by repeating the nibble: 0xA becomes 0xAA.
inline int extend4(int v) { return (v << 4) | v; }

// Widens 5 bits to 8 by appending the top 3 bits: 0x10 becomes 128 | 4 = 132, 0x1F becomes 255.
inline int extend5(int v) { return (v << 3) | (v >> 2); }

// A 3-bit two's complement delta.
inline int delta3(int v) { return v >= 4 ? v - 8 : v; }

// The first byte is the high one: {0x01, 0x02} reads as 258.
unsigned readBE16(const etc1_byte* p) { return (static_cast<unsigned>(p[0]) << 8) | p[1]; }

void writeBE16(etc1_byte* p, unsigned v) {
    p[0] = static_cast<etc1_byte>(v >> 8);
    p[1] = static_cast<etc1_byte>(v);
}

}  // namespace

void etc1_decode_block(const etc1_byte* pIn, etc1_byte* pOut) {
    // The block is two big-endian words: high holds colours, table codewords and the mode and flip
    // bits; low holds each pixel's 2-bit index, high bits in its upper half and low bits in its
    // lower half.
    const etc1_uint32 high = (static_cast<etc1_uint32>(pIn[0]) << 24) | (static_cast<etc1_uint32>(pIn[1]) << 16) |
                             (static_cast<etc1_uint32>(pIn[2]) << 8) | pIn[3];
    const etc1_uint32 low = (static_cast<etc1_uint32>(pIn[4]) << 24) | (static_cast<etc1_uint32>(pIn[5]) << 16) |
                            (static_cast<etc1_uint32>(pIn[6]) << 8) | pIn[7];
    int base[2][3];
    // Bit 1 of high selects between the two colour layouts.
    if (high & 2) {
        // Differential mode: 5-bit base colour plus a 3-bit signed delta.
        const int r = (high >> 27) & 0x1F;
        const int g = (high >> 19) & 0x1F;
        const int b = (high >> 11) & 0x1F;
        // The second colour wraps within 5 bits: r = 0 with delta bits 7 (that is, -1) gives 31.
        const int r2 = (r + delta3((high >> 24) & 7)) & 0x1F;
        const int g2 = (g + delta3((high >> 16) & 7)) & 0x1F;
        const int b2 = (b + delta3((high >> 8) & 7)) & 0x1F;
        base[0][0] = extend5(r);
        base[0][1] = extend5(g);
        base[0][2] = extend5(b);
        base[1][0] = extend5(r2);
        base[1][1] = extend5(g2);
        base[1][2] = extend5(b2);
    } else {
        // Individual mode: two 4-bit colours.
        base[0][0] = extend4((high >> 28) & 0xF);
        base[1][0] = extend4((high >> 24) & 0xF);
        base[0][1] = extend4((high >> 20) & 0xF);
        base[1][1] = extend4((high >> 16) & 0xF);
        base[0][2] = extend4((high >> 12) & 0xF);
        base[1][2] = extend4((high >> 8) & 0xF);
    }
    // One 3-bit codeword per sub-block, choosing its row of the modifier table.
    const int table[2] = {static_cast<int>((high >> 5) & 7), static_cast<int>((high >> 2) & 7)};
    // With flip set the sub-blocks are the top and bottom halves; clear, the left and right
    // halves.
    const bool flip = (high & 1) != 0;

    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            // Pixel indices run down the columns.
            const int bit = x * 4 + y;
            const int msb = (low >> (16 + bit)) & 1;
            const int lsb = (low >> bit) & 1;
            const int sub = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
            // The low index bit picks the small (0) or large (1) step; the high bit negates it.
            int modifier = kModifierTable[table[sub]][lsb];
            if (msb) {
                modifier = -modifier;
            }
            // So bit 6 (x = 1, y = 2) lands at output pixel 9.
            etc1_byte* out = pOut + (y * 4 + x) * 3;
            for (int ch = 0; ch < 3; ++ch) {
                out[ch] = static_cast<etc1_byte>(clamp255(base[sub][ch] + modifier));
            }
        }
    }
}

etc1_uint32 etc1_get_encoded_data_size(etc1_uint32 width, etc1_uint32 height) {
    // Each side is rounded up to a multiple of 4 and a 16-pixel block takes 8 bytes, half a byte
    // per pixel: 5x3 gives 8 * 4 / 2 = 16 bytes, two blocks.
    return (((width + 3) & ~3u) * ((height + 3) & ~3u)) >> 1;
}

int etc1_decode_image(const etc1_byte* pIn, etc1_byte* pOut, etc1_uint32 width, etc1_uint32 height,
                      etc1_uint32 pixelSize, etc1_uint32 stride) {
    // Rejected before anything is written to the output.
    if (pixelSize != 2 && pixelSize != 3) {
        return -1;
    }
    etc1_byte block[4 * 4 * 3];
    // Rounds up so partial edge blocks are decoded too.
    const etc1_uint32 blocksWide = (width + 3) / 4;
    const etc1_uint32 blocksHigh = (height + 3) / 4;
    for (etc1_uint32 by = 0; by < blocksHigh; ++by) {
        for (etc1_uint32 bx = 0; bx < blocksWide; ++bx) {
            etc1_decode_block(pIn, block);
            pIn += ETC1_ENCODED_BLOCK_SIZE;
            // Edge blocks copy only their in-image part: width 5 at bx = 1 gives xEnd = 1.
            const etc1_uint32 xEnd = (width - bx * 4) < 4 ? width - bx * 4 : 4;
            const etc1_uint32 yEnd = (height - by * 4) < 4 ? height - by * 4 : 4;
            for (etc1_uint32 y = 0; y < yEnd; ++y) {
                // stride is in bytes and may exceed width * pixelSize; the row offset is computed
                // in size_t.
                etc1_byte* row = pOut + (by * 4 + y) * static_cast<size_t>(stride) + bx * 4 * pixelSize;
                for (etc1_uint32 x = 0; x < xEnd; ++x) {
                    const etc1_byte* p = block + (y * 4 + x) * 3;
                    if (pixelSize == 3) {
                        std::memcpy(row + x * 3, p, 3);
                    } else {
                        // RGB565 keeps the top 5, 6 and 5 bits of each channel and is stored low
                        // byte first.
                        const unsigned v = ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3);
                        row[x * 2] = static_cast<etc1_byte>(v);
                        row[x * 2 + 1] = static_cast<etc1_byte>(v >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

etc1_bool etc1_pkm_is_valid(const etc1_byte* pHeader) {
    // A wrong magic rejects the header before any size field is read.
    if (std::memcmp(pHeader, kMagic, sizeof(kMagic)) != 0) {
        return 0;
    }
    const unsigned format = readBE16(pHeader + 6);
    const unsigned encodedWidth = readBE16(pHeader + 8);
    const unsigned encodedHeight = readBE16(pHeader + 10);
    const unsigned width = readBE16(pHeader + 12);
    const unsigned height = readBE16(pHeader + 14);
    // Each encoded size must be its real size rounded up by at most 3: 8 against 5 passes, 12
    // against 5 fails.
    return format == 0 && encodedWidth >= width && encodedWidth - width < 4 &&
           encodedHeight >= height && encodedHeight - height < 4;
}

etc1_uint32 etc1_pkm_get_width(const etc1_byte* pHeader) { return readBE16(pHeader + 12); }

etc1_uint32 etc1_pkm_get_height(const etc1_byte* pHeader) { return readBE16(pHeader + 14); }

// The encoded sizes written are the real ones rounded up to a multiple of 4.
void etc1_pkm_format_header(etc1_byte* pHeader, etc1_uint32 width, etc1_uint32 height) {
    std::memcpy(pHeader, kMagic, sizeof(kMagic));
    writeBE16(pHeader + 6, 0);
    writeBE16(pHeader + 8, (width + 3) & ~3u);
    writeBE16(pHeader + 10, (height + 3) & ~3u);
    writeBE16(pHeader + 12, width);
    writeBE16(pHeader + 14, height);
}

}  // namespace kiln
