/*
 * Draws, in memory, a sheet of the statistics characters as white ink on a transparent background
 * and serves it as PNG bytes. Each glyph's 5 x 7 face is scaled and placed in its own cell along
 * the top of the sheet. The image is encoded only once, on first use, and both exported functions
 * read that same encoded string.
 */
#include "director/FpsImages.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PngCodec.h"

namespace kiln {

namespace {

constexpr int kWidth = 999;
constexpr int kHeight = 54;
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 32;
// A character's cell index is its code minus this one, so '.' fills cell 0 at x 0 and '0' fills
// cell 2 at x 24.
constexpr char kFirstChar = '.';

// A 5 x 7 pixel face for the characters the statistics use; every other cell
// stays empty. Each string is one row, top first; '#' is ink.
struct Glyph {
    char c;
    const char* rows[7];
};

const Glyph kGlyphs[] = {
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
};

// Each font pixel becomes 2 x 3 image pixels, centred in its cell.
constexpr int kScaleX = 2;
constexpr int kScaleY = 3;
// (12 - 5 * 2) / 2 = 1 pixel of margin on the left of each cell.
constexpr int kOffsetX = (kCellWidth - 5 * kScaleX) / 2;
// (32 - 7 * 3) / 2 = 5 rows of margin above each glyph, with integer division dropping the odd
// pixel.
constexpr int kOffsetY = (kCellHeight - 7 * kScaleY) / 2;

std::vector<unsigned char> drawSheet() {
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    for (const Glyph& glyph : kGlyphs) {
        // 'v' is cell 72, starting at x 864, which still fits inside the 999-pixel width.
        const int cell = glyph.c - kFirstChar;
        const int cellX = cell * kCellWidth;
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                if (glyph.rows[row][col] != '#') {
                    continue;
                }
                for (int dy = 0; dy < kScaleY; ++dy) {
                    for (int dx = 0; dx < kScaleX; ++dx) {
                        const int x = cellX + kOffsetX + col * kScaleX + dx;
                        const int y = kOffsetY + row * kScaleY + dy;
                        // Four bytes per pixel, in row-major order with the top row first; an
                        // inked pixel is opaque white and every other pixel stays all zero.
                        unsigned char* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
                        p[0] = p[1] = p[2] = p[3] = 255;
                    }
                }
            }
        }
    }
    return pixels;
}

const std::string& sheetPng() {
    // A function-local static, so the sheet is drawn and encoded on the first call only; C++ makes
    // that first initialisation thread-safe.
    static const std::string png = [] {
        std::string encoded;
        const std::vector<unsigned char> pixels = drawSheet();
        // A failed encode leaves an empty string, so the length is 0 and the data points to an
        // empty buffer.
        if (!PngCodec::encode(pixels.data(), kWidth, kHeight, 4, false, &encoded)) {
            encoded.clear();
        }
        return encoded;
    }();
    return png;
}

} // namespace

// The pointer stays valid for the whole program, because it points into the static string.
const unsigned char* cc_fps_images_png() {
    return reinterpret_cast<const unsigned char*>(sheetPng().data());
}

size_t cc_fps_images_len() { return sheetPng().size(); }

} // namespace kiln
