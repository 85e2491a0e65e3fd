#pragma once

#include <cstdint>
#include <vector>

namespace kiln {
class HeadlessGLContext;
}

namespace kiln::test {

// One RGBA8 pixel as read back from the framebuffer.
struct Pixel {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};

// True when every channel is within tolerance of the expected value.
bool pixelNear(const Pixel& actual, const Pixel& expected, int tolerance = 1);

// The process-wide GL ES 2.0 context for tests: created on first use, made
// current on the calling thread. Null when no context can be made (the test
// should then fail, not skip: drawing is always tested for real).
HeadlessGLContext* glTestContext();

// Makes the shared context current and returns true when it exists.
bool ensureGLContext();

// Reads one pixel of the current framebuffer (origin bottom-left).
Pixel readPixel(int x, int y);

// Reads a rectangle of the current framebuffer as RGBA8, rows bottom-up.
std::vector<uint8_t> readPixels(int x, int y, int width, int height);

} // namespace kiln::test
