/*
 * Draws vector paths with one small GL ES 2.0 program. The path calls feed a
 * vectorkit::PathBuilder held in the context; nvgFill and nvgStroke hand its sub-paths to the
 * geometry builders, upload the vertices into one stream buffer and draw them in passes with
 * stencil state set per pass. Each vertex carries a pixel position and a coverage that the
 * fragment shader multiplies into a premultiplied colour. The expected order is nvgCreateGLES2;
 * then, each frame, nvgBeginFrame, path, paint, fill and stroke calls, and nvgEndFrame; and
 * nvgDeleteGLES2 at the end.
 */
#include "extra/nanovg/VectorKit.h"

#include <cmath>

#include <GLES2/gl2.h>

#include "core/Log.h"
#include "extra/nanovg/VectorKitGeometry.h"
#include "renderer/GLStateCache.h"

namespace kiln::extension {

using vectorkit::Triangles;

// State shared by every call: the GL objects made at creation, the frame size fed to the shader,
// the path being built and the current paint.
struct NVGcontext {
    int flags = 0;
    GLuint program = 0;
    GLint viewSizeLocation = -1;
    GLint colorLocation = -1;
    GLuint buffer = 0;
    // These start at 1 so the shader never divides by 0, even before the first frame.
    float viewWidth = 1;
    float viewHeight = 1;
    vectorkit::PathBuilder path;
    NVGcolor fill{1, 1, 1, 1};
    NVGcolor stroke{0, 0, 0, 1};
    float strokeWidth = 1;
};

namespace {

// Maps pixels to clip space with y flipped. In a view 800 wide, x 0 gives -1, 400 gives 0 and 800
// gives 1; y 0 gives +1, the top.
const char* kVertexSource = R"(
attribute vec2 a_position;
attribute float a_coverage;
uniform vec2 u_viewSize;
varying float v_coverage;
void main()
{
    v_coverage = a_coverage;
    gl_Position = vec4(2.0 * a_position.x / u_viewSize.x - 1.0, 1.0 - 2.0 * a_position.y / u_viewSize.y, 0.0, 1.0);
}
)";

// Coverage 0.5 on opaque red gives (0.5, 0, 0, 0.5). The ONE, ONE_MINUS_SRC_ALPHA blend set in
// prepare then mixes that half and half with the frame.
const char* kFragmentSource = R"(
precision mediump float;
uniform vec4 u_color;
varying float v_coverage;
void main()
{
    gl_FragColor = u_color * v_coverage;
}
)";

// Returns 0 on failure after logging up to 511 characters of the info log; callers test for 0.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char message[512] = {};
        glGetShaderInfoLog(shader, sizeof(message), nullptr, message);
        log("vector kit: shader does not compile: %s", message);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Attribute slots, bound by name before linking and used for the pointers in draw.
constexpr GLuint kPosition = 0;
constexpr GLuint kCoverage = 1;

// Replaces the whole buffer contents on each call, so one pass's vertices must arrive in one call,
// and prepare must already have bound the buffer. Position is the first two floats of each Vertex
// and coverage the float after them; every three vertices make one triangle.
void draw(NVGcontext* ctx, const Triangles& triangles) {
    if (triangles.empty()) {
        return;
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangles.size() * sizeof(vectorkit::Vertex)),
                 triangles.data(), GL_STREAM_DRAW);
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(vectorkit::Vertex), nullptr);
    glVertexAttribPointer(kCoverage, 1, GL_FLOAT, GL_FALSE, sizeof(vectorkit::Vertex),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles.size()));
}

// Premultiplied: the shader scales the whole colour by coverage.
void setColor(NVGcontext* ctx, const NVGcolor& c) {
    glUniform4f(ctx->colorLocation, c.r * c.a, c.g * c.a, c.b * c.a, c.a);
}

// Sets the state every pass relies on. VAO 0 puts the attribute pointers in the default state, and
// the mask 0b11 enables slots 0 and 1. Culling stays off because fan triangles of both windings
// must reach the stencil. A write mask of 0xFF lets passes write every stencil bit.
void prepare(NVGcontext* ctx) {
    GL::bindVAO(0);
    GL::useProgram(ctx->program);
    glUniform2f(ctx->viewSizeLocation, ctx->viewWidth, ctx->viewHeight);
    glBindBuffer(GL_ARRAY_BUFFER, ctx->buffer);
    GL::enableVertexAttribs((1u << kPosition) | (1u << kCoverage));
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
}

} // namespace

// Both shaders are compiled before either is checked. GL ignores a delete of 0, so both are
// deleted without knowing which one failed.
NVGcontext* nvgCreateGLES2(int flags) {
    GLuint vertex = compile(GL_VERTEX_SHADER, kVertexSource);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentSource);
    if (!vertex || !fragment) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Attribute locations take effect only at link time, so they are bound before glLinkProgram.
    glBindAttribLocation(program, kPosition, "a_position");
    glBindAttribLocation(program, kCoverage, "a_coverage");
    glLinkProgram(program);
    // Shaders attached to a program are only flagged for deletion here; they are freed with the
    // program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        log("vector kit: the program does not link");
        glDeleteProgram(program);
        return nullptr;
    }
    auto* ctx = new NVGcontext();
    ctx->flags = flags;
    ctx->program = program;
    // The locations are not checked; glUniform calls with location -1 do nothing.
    ctx->viewSizeLocation = glGetUniformLocation(program, "u_viewSize");
    ctx->colorLocation = glGetUniformLocation(program, "u_color");
    glGenBuffers(1, &ctx->buffer);
    return ctx;
}

// A null context is ignored. The program is deleted through GL::deleteProgram, the state-cache
// helper, and the buffer directly.
void nvgDeleteGLES2(NVGcontext* ctx) {
    if (!ctx) {
        return;
    }
    GL::deleteProgram(ctx->program);
    glDeleteBuffers(1, &ctx->buffer);
    delete ctx;
}

// Sizes of 0 or less become 1, keeping the shader's division defined; the pixel ratio is ignored.
// The path, colours and width return to their defaults, so each frame starts with a white fill, a
// black stroke and width 1.
void nvgBeginFrame(NVGcontext* ctx, int windowWidth, int windowHeight, float) {
    ctx->viewWidth = static_cast<float>(windowWidth > 0 ? windowWidth : 1);
    ctx->viewHeight = static_cast<float>(windowHeight > 0 ? windowHeight : 1);
    ctx->path.clear();
    ctx->fill = {1, 1, 1, 1};
    ctx->stroke = {0, 0, 0, 1};
    ctx->strokeWidth = 1;
}

// Undoes the stencil ops and colour mask that a fill or stroke may leave behind.
void nvgEndFrame(NVGcontext*) {
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Discards every sub-path. Fill and stroke leave the path in place, so one path can be both filled
// and stroked.
void nvgBeginPath(NVGcontext* ctx) {
    ctx->path.clear();
}

void nvgMoveTo(NVGcontext* ctx, float x, float y) {
    ctx->path.moveTo(x, y);
}

void nvgLineTo(NVGcontext* ctx, float x, float y) {
    ctx->path.lineTo(x, y);
}

void nvgQuadTo(NVGcontext* ctx, float cx, float cy, float x, float y) {
    ctx->path.quadTo(cx, cy, x, y);
}

void nvgBezierTo(NVGcontext* ctx, float c1x, float c1y, float c2x, float c2y, float x, float y) {
    ctx->path.bezierTo(c1x, c1y, c2x, c2y, x, y);
}

void nvgClosePath(NVGcontext* ctx) {
    ctx->path.close();
}

void nvgRect(NVGcontext* ctx, float x, float y, float w, float h) {
    ctx->path.rect(x, y, w, h);
}

void nvgCircle(NVGcontext* ctx, float cx, float cy, float r) {
    ctx->path.circle(cx, cy, r);
}

// Any dir other than NVG_CW is taken as counterclockwise.
void nvgArc(NVGcontext* ctx, float cx, float cy, float r, float a0, float a1, int dir) {
    ctx->path.arc(cx, cy, r, a0, a1, dir == NVG_CW);
}

void nvgFillColor(NVGcontext* ctx, NVGcolor color) {
    ctx->fill = color;
}

void nvgStrokeColor(NVGcontext* ctx, NVGcolor color) {
    ctx->stroke = color;
}

void nvgStrokeWidth(NVGcontext* ctx, float width) {
    ctx->strokeWidth = width;
}

// Non-zero fill: the triangle fans count windings in the stencil; the fringe
// goes where the count stayed 0 (just outside); the cover draws where it is
// not 0 and zeroes it again.
void nvgFill(NVGcontext* ctx) {
    // With NVG_ANTIALIAS off the fringe comes back empty, and only the fans and the cover are
    // drawn.
    vectorkit::FillGeometry geometry = vectorkit::buildFill(ctx->path.paths(), (ctx->flags & NVG_ANTIALIAS) != 0);
    if (geometry.fans.empty()) {
        return;
    }
    prepare(ctx);
    setColor(ctx, ctx->fill);
    // Colour writes are off, so the fans only change counts. Front faces add 1 and back faces
    // subtract 1, wrapping at 8 bits: the centre of a star wound twice ends at 2, while a region
    // where folds cancel ends at 0.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
    glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    draw(ctx, geometry.fans);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!geometry.fringe.empty()) {
        // The count is still 0 outside the shape, so only the outer half of each two-sided fringe
        // draws; the inner half falls on nonzero counts and fails the test.
        glStencilFunc(GL_EQUAL, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        draw(ctx, geometry.fringe);
    }
    glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    // The bounding-box cover paints each nonzero pixel once and zeroes the stencil everywhere it
    // touches, leaving the stencil clear for the next fill.
    draw(ctx, geometry.cover);
}

// Each pixel is drawn once: the full-coverage parts claim their pixels in
// the stencil first, the fringes take what is left; a last pass clears it.
void nvgStroke(NVGcontext* ctx) {
    vectorkit::StrokeGeometry geometry =
        vectorkit::buildStroke(ctx->path.paths(), ctx->strokeWidth, (ctx->flags & NVG_ANTIALIAS) != 0);
    if (geometry.cores.empty() && geometry.fringes.empty()) {
        return;
    }
    prepare(ctx);
    setColor(ctx, ctx->stroke);
    // Without NVG_STENCIL_STROKES, overlapping core quads, fringes and join discs are all drawn,
    // so a translucent stroke darkens where its pieces overlap.
    const bool once = (ctx->flags & NVG_STENCIL_STROKES) != 0;
    if (once) {
        glStencilFunc(GL_EQUAL, 0, 0xFF);
        // The first fragment on a pixel passes EQUAL 0 and increments the count, and later ones
        // fail. Cores go first, so they claim pixels at full coverage before the fading fringes.
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    } else {
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    draw(ctx, geometry.cores);
    draw(ctx, geometry.fringes);
    if (once) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
        // The clearing pass redraws the same triangles with colour off, because only pixels they
        // touched can hold a nonzero count.
        draw(ctx, geometry.cores);
        draw(ctx, geometry.fringes);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
}

NVGcolor nvgRGBAf(float r, float g, float b, float a) {
    return NVGcolor{r, g, b, a};
}

float nvgDegToRad(float deg) {
    // 180 degrees gives pi; 90 gives about 1.5708.
    return deg / 180.0f * 3.14159265358979323846f;
}

} // namespace kiln::extension
