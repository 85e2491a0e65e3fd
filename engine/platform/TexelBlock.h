#pragma once

#include <cstddef>
#include <cstdint>

namespace kiln {
namespace texelblock {

// Little-endian fields, as block-compressed levels and their containers store them.
inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t readU64(const uint8_t* p) {
    return static_cast<uint64_t>(readU32(p)) | (static_cast<uint64_t>(readU32(p + 4)) << 32);
}

// (2a + b) / 3 on bytes, with the rounding the 4-colour palettes use.
inline uint8_t oneThird(unsigned a, unsigned b) { return static_cast<uint8_t>(((2 * a + b) * 21) >> 6); }

// The 16 alphas of an 8-byte alpha half that stores 4 bits per pixel.
void explicitAlphas(const uint8_t* block, uint8_t alphas[16]);

// The 16 alphas of an 8-byte alpha half that stores two end points and a 3-bit index per pixel.
void interpolatedAlphas(const uint8_t* block, uint8_t alphas[16]);

// Calls visit(block, bx, by) for each whole 4x4 block of a `width` x `height` level whose blocks
// of `blockBytes` are stored row by row, a partial block ending each row.
template <typename Visit>
void forEachBlock(const uint8_t* encoded, int width, int height, int blockBytes, Visit visit) {
    const int blocksPerRow = (width + 3) / 4;
    for (int by = 0; by < height / 4; ++by) {
        for (int bx = 0; bx < width / 4; ++bx) {
            const size_t index = static_cast<size_t>(by) * blocksPerRow + bx;
            visit(encoded + index * static_cast<size_t>(blockBytes), bx, by);
        }
    }
}

// Writes the 4x4 block at block column `bx`, row `by` into RGBA rows `width` pixels wide: pixel i
// takes palette entry (indices >> 2i) & 3 and, when `alphas` is given, alphas[i] as its alpha.
void writeBlock(uint8_t* decoded, int width, int bx, int by, const uint8_t palette[4][4], uint32_t indices,
                const uint8_t* alphas);

}  // namespace texelblock
}  // namespace kiln
