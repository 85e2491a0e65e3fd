/*
 * Draws shapes straight to GL the moment they are called, sharing one position-and-uniform-colour
 * program from the program cache, one current colour and one point size across the module. Each
 * draw first goes through prepare, which fetches or re-fetches the program, binds it with the
 * built-in matrices and the colour uniform, and unbinds any array buffer. drawArrays then points
 * the position attribute at a caller-owned array, issues the draw and counts it in the renderer's
 * statistics when a director exists. The setters change the shared colour and size for every later
 * call, and free gives back the held program.
 */
#include "scene/DrawPrimitives.h"

#include <memory>
#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/DrawingCurves.h"
#include "scene/SceneServices.h"

namespace kiln::DrawPrimitives {

namespace {

// Retained while held and compared against the cache's current program on every call, so a rebuilt
// cache is noticed.
GLProgram* s_shader = nullptr;
// Uniform locations are read once per program and reread whenever the program changes.
int s_colorLocation = -1;
int s_pointSizeLocation = -1;
// Shared colour for the outline and point calls; the solid calls take their own colour and leave
// this one untouched.
Color4F s_color(1.0f, 1.0f, 1.0f, 1.0f);
float s_pointSize = 1.0f;
bool s_initialized = false;

void lazyInit() {
    GLProgram* cached = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    // A program cache rebuilt since the last call (a purged director) holds a
    // new program: the retained one belongs to the old director.
    if (s_initialized && cached == s_shader) {
        return;
    }
    // The old program is released before the new one is retained; when the cache has none,
    // s_initialized stays false and the next call tries again.
    free();
    s_shader = cached;
    if (s_shader == nullptr) {
        return;
    }
    s_shader->retain();
    s_colorLocation = s_shader->getUniformLocation("u_color");
    s_pointSizeLocation = s_shader->getUniformLocation("u_pointSize");
    s_initialized = true;
}

// Program, matrices and colour; false when the program is not available.
bool prepare(const Color4F& color) {
    lazyInit();
    if (s_shader == nullptr) {
        return false;
    }
    s_shader->use();
    s_shader->setUniformsForBuiltins();
    s_shader->setUniformLocationWith4f(s_colorLocation, color.r, color.g, color.b, color.a);
    // Only the position attribute is fed, because the colour comes from the uniform set just
    // above.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    // Client arrays: no buffer may stay bound from earlier commands.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void drawArrays(GLenum mode, const Vec2* points, unsigned int count) {
    // Stride 0 reads the array as tightly packed pairs of floats; the caller's array only has to
    // live until glDrawArrays returns.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    // Without a director or renderer the statistics are skipped, but the draw has already been
    // issued.
    if (SceneServices* director = SceneServices::peek()) {
        if (Renderer* renderer = director->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(count);
        }
    }
}

}  // namespace

// Also clears the flag, so the next draw fetches and retains the program afresh even if the cache
// returns the same one.
void free() {
    if (s_shader != nullptr) {
        s_shader->release();
        s_shader = nullptr;
    }
    s_initialized = false;
}

void drawPoint(const Vec2& point) {
    if (!prepare(s_color)) {
        return;
    }
    // The point size uniform is set only for point draws; lines and fills leave it as it was.
    s_shader->setUniformLocationWith1f(s_pointSizeLocation, s_pointSize);
    drawArrays(GL_POINTS, &point, 1);
}

void drawPoints(const Vec2* points, unsigned int numberOfPoints) {
    if (points == nullptr || numberOfPoints == 0 || !prepare(s_color)) {
        return;
    }
    s_shader->setUniformLocationWith1f(s_pointSizeLocation, s_pointSize);
    drawArrays(GL_POINTS, points, numberOfPoints);
}

void drawLine(const Vec2& origin, const Vec2& destination) {
    if (!prepare(s_color)) {
        return;
    }
    // A local pair on the stack is enough, since GL reads client arrays before glDrawArrays
    // returns.
    const Vec2 vertices[2] = {origin, destination};
    drawArrays(GL_LINES, vertices, 2);
}

void drawRect(const Vec2& origin, const Vec2& destination) {
    // Four separate draw calls, each running prepare again.
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y));
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y));
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y));
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y));
}

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 vertices[] = {origin, Vec2(destination.x, origin.y), destination,
                             Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon) {
    if (vertices == nullptr || numOfVertices == 0 || !prepare(s_color)) {
        return;
    }
    // GL's loop joins the last point back to the first; the strip leaves the ends open.
    drawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, numOfVertices);
}

void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color) {
    if (poli == nullptr || numberOfPoints == 0 || !prepare(color)) {
        return;
    }
    // A fan rooted at the first point; `color` applies to this draw only and s_color keeps its
    // value.
    drawArrays(GL_TRIANGLE_FAN, poli, numberOfPoints);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                bool drawLineToCenter, float scaleX, float scaleY) {
    if (segments == 0) {
        return;
    }
    segments = drawing::boundedSegments(segments, "DrawPrimitives::drawCircle");
    // segments + 1 rim points, the last at a full turn on top of the first, so the line strip
    // closes the circle by itself.
    const unsigned int rim = segments + 1;
    // The centre, when asked for, adds one spoke from the closing rim point to the centre and no
    // line back.
    const unsigned int total = drawLineToCenter ? rim + 1 : rim;
    std::unique_ptr<Vec2[]> points(new (std::nothrow) Vec2[total]);
    auto rimPoints = drawing::circlePoints(center, radius, angle, segments, scaleX, scaleY, rim);
    // Both allocations come before prepare, so a failed one returns without touching any GL state.
    if (!points || !rimPoints || !prepare(s_color)) {
        return;
    }
    for (unsigned int i = 0; i < rim; ++i) {
        points[i] = rimPoints[i];
    }
    if (drawLineToCenter) {
        points[rim] = center;
    }
    drawArrays(GL_LINE_STRIP, points.get(), total);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                bool drawLineToCenter) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                     float scaleX, float scaleY) {
    segments = drawing::boundedSegments(segments, "DrawPrimitives::drawSolidCircle");
    // Also segments + 1 points: the fan rooted at the first rim point fills the disc and ends with
    // a zero-area triangle on the repeated point.
    auto points = drawing::circlePoints(center, radius, angle, segments, scaleX, scaleY, segments + 1);
    if (!points || !prepare(s_color)) {
        return;
    }
    drawArrays(GL_TRIANGLE_FAN, points.get(), segments + 1);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                    unsigned int segments) {
    segments = drawing::boundedSegments(segments, "DrawPrimitives::drawQuadBezier");
    auto points = drawing::quadBezierPoints(origin, control, destination, segments);
    if (points && prepare(s_color)) {
        drawArrays(GL_LINE_STRIP, points.get(), segments + 1);
    }
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                     const Vec2& destination, unsigned int segments) {
    segments = drawing::boundedSegments(segments, "DrawPrimitives::drawCubicBezier");
    auto points = drawing::cubicBezierPoints(origin, control1, control2, destination, segments);
    if (points && prepare(s_color)) {
        drawArrays(GL_LINE_STRIP, points.get(), segments + 1);
    }
}

void drawCardinalSpline(PointArray* config, float tension, unsigned int segments) {
    segments = drawing::boundedSegments(segments, "DrawPrimitives::drawCardinalSpline");
    auto points = drawing::cardinalSplinePoints(config, tension, segments);
    if (points && prepare(s_color)) {
        drawArrays(GL_LINE_STRIP, points.get(), segments + 1);
    }
}

void drawCatmullRom(PointArray* points, unsigned int segments) {
    drawCardinalSpline(points, 0.5f, segments);
}

void setDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { s_color = Color4F(r, g, b, a); }

void setDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    // Byte channels map onto 0..1: 255 gives 1.0 and 128 about 0.502.
    s_color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setPointSize(GLfloat pointSize) {
    // Without a director the size is kept as given; with a content scale factor of 2,
    // setPointSize(3) stores 6.
    float scale = 1.0f;
    if (SceneServices* director = SceneServices::peek()) {
        scale = director->getContentScaleFactor();
    }
    s_pointSize = pointSize * scale;
}

Color4F getDrawColor() { return s_color; }
float getPointSize() { return s_pointSize; }
bool isInitialized() { return s_initialized; }

}  // namespace kiln::DrawPrimitives
