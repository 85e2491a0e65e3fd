#pragma once

// The vector-drawing kit under the vector drawing nodes: paths of lines,
// curves, rectangles, circles and arcs, filled (any shape, concave and
// self-intersecting ones with the non-zero rule, through the stencil buffer)
// and stroked, both antialiased with a one-pixel coverage fringe, drawn with
// GL ES 2.0 at once. Coordinates are in pixels of the frame, y downward.
// Call only while drawing (from a draw command): it issues GL calls.
namespace kiln::extension {

struct NVGcolor {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
};

struct NVGcontext;

enum NVGcreateFlags {
    NVG_ANTIALIAS = 1 << 0,
    NVG_STENCIL_STROKES = 1 << 1,
};

enum NVGwinding {
    NVG_CCW = 1,
    NVG_CW = 2,
};

// Null when the GL program cannot be built.
NVGcontext* nvgCreateGLES2(int flags);
void nvgDeleteGLES2(NVGcontext* ctx);

void nvgBeginFrame(NVGcontext* ctx, int windowWidth, int windowHeight, float devicePixelRatio);
// Leaves GL as it found it for the engine: stencil off, full colour mask, no buffer bound.
void nvgEndFrame(NVGcontext* ctx);

void nvgBeginPath(NVGcontext* ctx);
void nvgMoveTo(NVGcontext* ctx, float x, float y);
void nvgLineTo(NVGcontext* ctx, float x, float y);
void nvgQuadTo(NVGcontext* ctx, float cx, float cy, float x, float y);
void nvgBezierTo(NVGcontext* ctx, float c1x, float c1y, float c2x, float c2y, float x, float y);
void nvgClosePath(NVGcontext* ctx);
void nvgRect(NVGcontext* ctx, float x, float y, float w, float h);
void nvgCircle(NVGcontext* ctx, float cx, float cy, float r);
// From angle a0 to a1 (radians) around (cx, cy); dir NVG_CW increases the angle.
void nvgArc(NVGcontext* ctx, float cx, float cy, float r, float a0, float a1, int dir);

void nvgFillColor(NVGcontext* ctx, NVGcolor color);
void nvgStrokeColor(NVGcontext* ctx, NVGcolor color);
void nvgStrokeWidth(NVGcontext* ctx, float width);
void nvgFill(NVGcontext* ctx);
void nvgStroke(NVGcontext* ctx);

NVGcolor nvgRGBAf(float r, float g, float b, float a);
float nvgDegToRad(float deg);

} // namespace kiln::extension
