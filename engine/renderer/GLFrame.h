#pragma once

#include <cstdint>

namespace kiln {
namespace GL {

// GL calls on the frame as a whole, for the code above the renderer that runs
// frames (the director, the GL views, the headless context, screen capture):
// GL itself is called only in the renderer and in nodes' draw commands.

// Window rectangles in pixels, origin bottom left.
void viewport(int x, int y, int width, int height);
void scissor(int x, int y, int width, int height);
bool isScissorEnabled();
// x, y, width, height of the current scissor box.
void getScissorBox(float box[4]);

void clearColor(float r, float g, float b, float a);
// Clears colour and depth.
void clear();
// Depth test on (clearing to 1, passing less-or-equal) or off.
void setDepthTest(bool on);
void flush();

// Reads a rectangle of the current framebuffer as RGBA8, rows bottom-up, into
// `out` (width x height x 4 bytes). Errors pending before the call are
// dropped; false when the read itself raised one.
bool readPixels(int x, int y, int width, int height, uint8_t* out);

} // namespace GL
} // namespace kiln
