/*
 * Decodes PVRTC texture data into RGBA8888 pixels. Each 8-byte block is read at its twiddled
 * position. It yields two low-resolution colours, A and B, plus modulation weights for its pixels
 * in an image padded to whole blocks. In 2-bit interpolated blocks, the weights missing from the
 * checkerboard are then filled from their neighbours, wrapping at the edges. For each output
 * pixel, A and B are bilinearly upscaled from the four nearest block centres and mixed by the
 * pixel's weight. pvrtcLevelSize uses the same minimum of 2 blocks a side, so its byte count
 * matches the decoder's return value.
 */
#include "platform/PvrtcDecoder.h"

#include <cstring>
#include <vector>

#include "platform/TexelBlock.h"

namespace kiln {

namespace {

// Colour channels: 5-bit red, green and blue and 4-bit alpha from colourA and colourB, then 8-bit
// values after upscaling.
struct Colour {
    int r, g, b, a;
};

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Block index in the twiddled (Morton) layout: the low bits interleave y and
// x up to the smaller dimension, the rest of the larger one follows.
uint32_t twiddle(uint32_t blocksX, uint32_t blocksY, uint32_t x, uint32_t y) {
    // Example with 4x2 blocks: y is the smaller side, so one bit pair is interleaved and the rest
    // comes from x. Block (3,1) gives y bit to bit 0, x bit to bit 1, then (3>>1)<<2, which is
    // index 7. When the sides are equal, rest shifts down to 0.
    uint32_t minDimension = blocksX;
    uint32_t rest = y;
    if (blocksY < blocksX) {
        minDimension = blocksY;
        rest = x;
    }
    uint32_t result = 0;
    uint32_t srcBit = 1;
    uint32_t dstBit = 1;
    int shift = 0;
    while (srcBit < minDimension) {
        if (y & srcBit) {
            result |= dstBit;
        }
        if (x & srcBit) {
            result |= dstBit << 1;
        }
        srcBit <<= 1;
        dstBit <<= 2;
        ++shift;
    }
    rest >>= shift;
    result |= rest << (2 * shift);
    return result;
}

// Colour A (low half of the colour word): 5:5:4 opaque or 3:4:4:3 with
// alpha; channels widened to 5 bits, alpha to 4.
Colour colourA(uint32_t word) {
    Colour c;
    // Bit 15 selects opaque. The 4-bit blue is widened by copying its top bit into the new low
    // bit. In the alpha form, the 3-bit alpha is doubled, so its top value is 14.
    if (word & 0x8000) {
        c.r = (word & 0x7C00) >> 10;
        c.g = (word & 0x3E0) >> 5;
        c.b = (word & 0x1E) | ((word & 0x1E) >> 4);
        c.a = 0xF;
    } else {
        c.r = ((word & 0xF00) >> 7) | ((word & 0xF00) >> 11);
        c.g = ((word & 0xF0) >> 3) | ((word & 0xF0) >> 7);
        c.b = ((word & 0xE) << 1) | ((word & 0xE) >> 2);
        c.a = (word & 0x7000) >> 11;
    }
    return c;
}

// Colour B (high half): 5:5:5 opaque or 3:4:4:4 with alpha.
Colour colourB(uint32_t word) {
    Colour c;
    // Bit 31 selects opaque here. In the alpha form each 4-bit channel is widened to 5 bits by
    // repeating its top bit, as in colourA.
    if (word & 0x80000000u) {
        c.r = (word & 0x7C000000) >> 26;
        c.g = (word & 0x3E00000) >> 21;
        c.b = (word & 0x1F0000) >> 16;
        c.a = 0xF;
    } else {
        c.r = ((word & 0xF000000) >> 23) | ((word & 0xF000000) >> 27);
        c.g = ((word & 0xF00000) >> 19) | ((word & 0xF00000) >> 23);
        c.b = ((word & 0xF0000) >> 15) | ((word & 0xF0000) >> 19);
        c.a = (word & 0x70000000) >> 27;
    }
    return c;
}

using texelblock::readU32;

// Maps a 2-bit modulation value to eighths of colour B.
const int kWeights[4] = {0, 3, 5, 8};
// A weight above this marks a punch-through pixel (alpha forced to zero).
constexpr int kPunchThrough = 10;

}  // namespace

// Example: 16x16 at 4 bits gives 4x4 blocks, 128 bytes. 8x8 at 2 bits gives 1x2 blocks, raised to
// 2x2, 32 bytes. No power-of-two check is made here.
size_t pvrtcLevelSize(int width, int height, bool twoBitMode) {
    const int blockWidth = twoBitMode ? 8 : 4;
    int bx = width / blockWidth;
    int by = height / 4;
    if (bx < 2) {
        bx = 2;
    }
    if (by < 2) {
        by = 2;
    }
    return static_cast<size_t>(bx) * static_cast<size_t>(by) * 8;
}

int PVRTDecompressPVRTC(const void* compressedData, int twoBitMode, int width, int height,
                        unsigned char* outputData) {
    // Returns 0 without touching the output.
    if (compressedData == nullptr || outputData == nullptr || width <= 0 || height <= 0) {
        return 0;
    }
    const int blockWidth = twoBitMode ? 8 : 4;
    const int blockHeight = 4;
    int blocksX = width / blockWidth;
    int blocksY = height / blockHeight;
    if (blocksX < 2) {
        blocksX = 2;
    }
    if (blocksY < 2) {
        blocksY = 2;
    }
    // twiddle only works when both block counts are powers of two.
    if (!isPowerOfTwo(blocksX) || !isPowerOfTwo(blocksY)) {
        return 0;
    }
    // The padded size. Example: width 6 at 4 bits gives 1 block, raised to 2, so the padded width
    // is 8. Width 10 also gives 2 blocks, and 10 > 8 is rejected.
    const int fullWidth = blocksX * blockWidth;
    const int fullHeight = blocksY * blockHeight;
    // Sides that aren't whole blocks have no data for their last pixels.
    if (width > fullWidth || height > fullHeight) {
        return 0;
    }
    const auto* data = static_cast<const uint8_t*>(compressedData);

    const size_t blockCount = static_cast<size_t>(blocksX) * blocksY;
    std::vector<Colour> colourAs(blockCount);
    std::vector<Colour> colourBs(blockCount);
    // Per pixel of the padded image: the modulation weight (0-8, or
    // above kPunchThrough) and, for 2-bit interpolated blocks, the mode.
    std::vector<int> weights(static_cast<size_t>(fullWidth) * fullHeight);
    std::vector<int> modes(static_cast<size_t>(fullWidth) * fullHeight);
    // True where a pixel's weight came straight from the block data.
    std::vector<bool> stored(static_cast<size_t>(fullWidth) * fullHeight, true);

    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            // Each block holds a modulation word, then a colour word.
            const uint8_t* block = data + static_cast<size_t>(twiddle(blocksX, blocksY, bx, by)) * 8;
            uint32_t modulation = readU32(block);
            const uint32_t colourWord = readU32(block + 4);
            const size_t index = static_cast<size_t>(by) * blocksX + bx;
            colourAs[index] = colourA(colourWord);
            colourBs[index] = colourB(colourWord);
            // Bit 0 of the colour word chooses the alternate modulation: punch-through in 4-bit
            // mode, interpolation in 2-bit mode.
            const bool modeFlag = (colourWord & 1) != 0;

            for (int y = 0; y < blockHeight; ++y) {
                for (int x = 0; x < blockWidth; ++x) {
                    const size_t p = static_cast<size_t>(by * blockHeight + y) * fullWidth + bx * blockWidth + x;
                    modes[p] = 0;
                    stored[p] = true;
                }
            }
            // Sixteen 2-bit values, pixel i at row i/4, column i%4. With the flag set: 0 is A, 1
            // is half, 2 is half with punch-through (stored as 14), 3 is B.
            if (!twoBitMode) {
                for (int i = 0; i < 16; ++i) {
                    const int v = static_cast<int>((modulation >> (2 * i)) & 3);
                    int w;
                    if (modeFlag) {
                        w = v == 0 ? 0 : (v == 1 ? 4 : (v == 2 ? 4 + kPunchThrough : 8));
                    } else {
                        w = kWeights[v];
                    }
                    const size_t p = static_cast<size_t>(by * 4 + i / 4) * fullWidth + bx * 4 + (i % 4);
                    weights[p] = w;
                }
            } else if (!modeFlag) {
                // One bit per pixel: fully colour A or fully colour B.
                for (int i = 0; i < 32; ++i) {
                    const size_t p = static_cast<size_t>(by * 4 + i / 8) * fullWidth + bx * 8 + (i % 8);
                    weights[p] = ((modulation >> i) & 1) ? 8 : 0;
                }
            } else {
                // Two bits for every other pixel (checkerboard); the rest are
                // interpolated from their neighbours, as the flag bits say.
                int mode = 1;
                // Bit 0 picks the fill: clear means the average of four neighbours (mode 1). Set
                // means bit 20 chooses vertical (3) or horizontal (2).
                if (modulation & 1) {
                    mode = (modulation & (1u << 20)) ? 3 : 2;
                    // The flag bits are then overwritten with the bit above them, so those two
                    // pixels read 00 or 11. Example: bits 1..0 = 10 become 11, giving weight 8.
                    if (modulation & (1u << 21)) {
                        modulation |= 1u << 20;
                    } else {
                        modulation &= ~(1u << 20);
                    }
                }
                if (modulation & 2) {
                    modulation |= 1;
                } else {
                    modulation &= ~1u;
                }
                for (int y = 0; y < 4; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        const size_t p = static_cast<size_t>(by * 4 + y) * fullWidth + bx * 8 + x;
                        modes[p] = mode;
                        // Pixels with even x+y take the next 2 bits in row order: 16 pixels use
                        // all 32 bits. Odd pixels are filled afterwards.
                        if (((x ^ y) & 1) == 0) {
                            weights[p] = kWeights[modulation & 3];
                            modulation >>= 2;
                        } else {
                            stored[p] = false;
                        }
                    }
                }
            }
        }
    }

    // Coordinates wrap around the padded image, so x = -1 reads the last column.
    auto weightAt = [&](int x, int y) {
        x = (x + fullWidth) % fullWidth;
        y = (y + fullHeight) % fullHeight;
        return weights[static_cast<size_t>(y) * fullWidth + x];
    };
    if (twoBitMode) {
        // Reads from the original weights, so one fill never feeds another. Blocks are 8x4, so a
        // gap's four neighbours always have even parity and are stored pixels.
        std::vector<int> filled(weights);
        for (int y = 0; y < fullHeight; ++y) {
            for (int x = 0; x < fullWidth; ++x) {
                const size_t p = static_cast<size_t>(y) * fullWidth + x;
                if (stored[p]) {
                    continue;
                }
                switch (modes[p]) {
                    case 1:
                        // Rounded mean of four. Example: 0, 3, 5 and 8 give (16 + 2) / 4 = 4.
                        filled[p] = (weightAt(x, y - 1) + weightAt(x, y + 1) + weightAt(x - 1, y) +
                                     weightAt(x + 1, y) + 2) / 4;
                        break;
                    case 2:
                        // Mean of left and right. Example: 3 and 8 give (11 + 1) / 2 = 6.
                        filled[p] = (weightAt(x - 1, y) + weightAt(x + 1, y) + 1) / 2;
                        break;
                    default:
                        filled[p] = (weightAt(x, y - 1) + weightAt(x, y + 1) + 1) / 2;
                        break;
                }
            }
        }
        weights.swap(filled);
    }

    // Colours A and B sit at the block centres and are bilinearly upscaled;
    // each pixel then mixes them by its weight.
    const int scale = blockWidth * blockHeight;  // 16 or 32
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Shifting by half a block puts block centres on whole coordinates, and adding the
            // full size keeps the value non-negative. Example at 4 bits with fullWidth 8: x = 0
            // gives fx = 6, blocks 1 and 0 (wrapped), dx = 2.
            const int fx = x - blockWidth / 2 + fullWidth;
            const int fy = y - blockHeight / 2 + fullHeight;
            const int bx0 = (fx / blockWidth) % blocksX;
            const int by0 = (fy / blockHeight) % blocksY;
            const int bx1 = (bx0 + 1) % blocksX;
            const int by1 = (by0 + 1) % blocksY;
            const int dx = fx % blockWidth;
            const int dy = fy % blockHeight;
            // The four weights always sum to the block area. Example: dx = 1, dy = 2 at 4 bits
            // gives 6 + 2 + 6 + 2 = 16.
            const int wP = (blockWidth - dx) * (blockHeight - dy);
            const int wQ = dx * (blockHeight - dy);
            const int wR = (blockWidth - dx) * dy;
            const int wS = dx * dy;
            const size_t iP = static_cast<size_t>(by0) * blocksX + bx0;
            const size_t iQ = static_cast<size_t>(by0) * blocksX + bx1;
            const size_t iR = static_cast<size_t>(by1) * blocksX + bx0;
            const size_t iS = static_cast<size_t>(by1) * blocksX + bx1;

            auto upscale = [&](const std::vector<Colour>& colours) {
                const Colour& P = colours[iP];
                const Colour& Q = colours[iQ];
                const Colour& R = colours[iR];
                const Colour& S = colours[iS];
                Colour sum;
                sum.r = P.r * wP + Q.r * wQ + R.r * wR + S.r * wS;
                sum.g = P.g * wP + Q.g * wQ + R.g * wR + S.g * wS;
                sum.b = P.b * wP + Q.b * wQ + R.b * wR + S.b * wS;
                sum.a = P.a * wP + Q.a * wQ + R.a * wR + S.a * wS;
                Colour out;
                // A sum is a 5-bit channel times the scale, and the shifts widen it to 8 bits.
                // Example: 31 * 32 = 992 gives 7 + 248 = 255. Alpha becomes a * 17, so 15 gives
                // 255.
                if (scale == 32) {
                    out.r = (sum.r >> 7) + (sum.r >> 2);
                    out.g = (sum.g >> 7) + (sum.g >> 2);
                    out.b = (sum.b >> 7) + (sum.b >> 2);
                    out.a = (sum.a >> 5) + (sum.a >> 1);
                } else {
                    // The same widening for a sum of 16 times the channel: 31 * 16 = 496 gives 7 +
                    // 248 = 255, and alpha again becomes a * 17.
                    out.r = (sum.r >> 6) + (sum.r >> 1);
                    out.g = (sum.g >> 6) + (sum.g >> 1);
                    out.b = (sum.b >> 6) + (sum.b >> 1);
                    out.a = (sum.a >> 4) + sum.a;
                }
                return out;
            };
            const Colour a = upscale(colourAs);
            const Colour b = upscale(colourBs);

            int w = weights[static_cast<size_t>(y) * fullWidth + x];
            bool punchThrough = false;
            // A punch-through weight still mixes the colour, using the weight left after removing
            // kPunchThrough.
            if (w > kPunchThrough) {
                punchThrough = true;
                w -= kPunchThrough;
            }
            // Output rows are width pixels long, not the padded width.
            unsigned char* out = outputData + (static_cast<size_t>(y) * width + x) * 4;
            // Example: A = 255, B = 0, w = 3 gives 255 * 5 / 8 = 159.
            out[0] = static_cast<unsigned char>((a.r * (8 - w) + b.r * w) / 8);
            out[1] = static_cast<unsigned char>((a.g * (8 - w) + b.g * w) / 8);
            out[2] = static_cast<unsigned char>((a.b * (8 - w) + b.b * w) / 8);
            out[3] = punchThrough ? 0 : static_cast<unsigned char>((a.a * (8 - w) + b.a * w) / 8);
        }
    }
    // The same byte count as pvrtcLevelSize for these dimensions.
    return static_cast<int>(blockCount * 8);
}

}  // namespace kiln
