/*
 * Declares DrawNode. Its shape methods add vertices to one of three arrays, clear empties them,
 * and draw queues the per-array commands whose callbacks upload and render. Each array has a
 * capacity, a count, a dirty flag and a GL buffer, plus a VAO when VAOs are in use. The
 * ensureCapacity methods keep the count within the capacity, and the dirty flag marks when the GL
 * buffer lags behind the array.
 */
#pragma once

#include <GLES2/gl2.h>
#include <cstdint>

#include "core/Types.h"
#include "renderer/CustomCommand.h"
#include "scene/Node.h"

namespace kiln {

class PointArray;

// Collects untextured coloured shapes as vertices in three client arrays
// (triangles, points, lines) and draws each non-empty array with one custom
// command per frame. Shapes stay until `clear`.
class DrawNode : public Node {
public:
    // These are initial capacities in vertices, reserved by init. For example, 512 triangle
    // vertices hold 170 whole triangles.
    static constexpr int DEFAULT_TRIANGLE_CAPACITY = 512;
    static constexpr int DEFAULT_POINT_CAPACITY = 64;
    static constexpr int DEFAULT_LINE_CAPACITY = 256;

    static DrawNode* create();

    bool init() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // --- points and lines ---
    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color);
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                    bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                    bool drawLineToCenter, const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                        unsigned int segments, const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                         const Vec2& destination, unsigned int segments, const Color4F& color);
    void drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color);
    void drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color);

    // --- filled shapes ---
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                         float scaleX, float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                         const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    // Empties the three arrays; capacities and GL objects stay.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    // Sizes in vertices, for inspection.
    int getTriangleCount() const { return _bufferCount; }
    // A capacity at least doubles whenever it grows.
    int getTriangleCapacity() const { return _bufferCapacity; }
    int getPointCount() const { return _bufferCountGLPoint; }
    int getPointCapacity() const { return _bufferCapacityGLPoint; }
    int getLineCount() const { return _bufferCountGLLine; }
    int getLineCapacity() const { return _bufferCapacityGLLine; }
    // These are raw pointers into realloc-managed memory, so growth can move them.
    const V2F_C4B_T2F* getTriangleVertices() const { return _buffer; }
    const V2F_C4B_T2F* getPointVertices() const { return _bufferGLPoint; }
    const V2F_C4B_T2F* getLineVertices() const { return _bufferGLLine; }
    const Color4F& getPointColor() const { return _pointColor; }
    // The size is stored as an integer and passed to the shader as a float.
    int getPointSize() const { return _pointSize; }

    // The queued draws of the three buffers; scripts may run them directly.
    void onDraw(const Mat4& transform, uint32_t flags);
    void onDrawGLLine(const Mat4& transform, uint32_t flags);
    void onDrawGLPoint(const Mat4& transform, uint32_t flags);

protected:
    DrawNode();
    ~DrawNode() override;

    // The argument is the number of vertices about to be appended.
    bool ensureCapacity(int count);
    // Returns false when allocation fails, leaving the array as it was.
    bool ensureCapacityGLPoint(int count);
    bool ensureCapacityGLLine(int count);

    // These GL names stay zero until init. The VAO names stay zero when VAOs are not used.
    GLuint _vao = 0;
    GLuint _vbo = 0;
    GLuint _vaoGLPoint = 0;
    GLuint _vboGLPoint = 0;
    GLuint _vaoGLLine = 0;
    GLuint _vboGLLine = 0;

    // The count is the number of vertices written. The capacity is the number allocated, with the
    // unwritten tail zero-filled.
    int _bufferCapacity = 0;
    int _bufferCount = 0;
    V2F_C4B_T2F* _buffer = nullptr;

    int _bufferCapacityGLPoint = 0;
    int _bufferCountGLPoint = 0;
    V2F_C4B_T2F* _bufferGLPoint = nullptr;
    // Opaque white by default.
    Color4F _pointColor{1.0f, 1.0f, 1.0f, 1.0f};
    int _pointSize = 1;

    int _bufferCapacityGLLine = 0;
    int _bufferCountGLLine = 0;
    V2F_C4B_T2F* _bufferGLLine = nullptr;

    // Only the triangle callback applies this blend function.
    BlendFunc _blendFunc;
    // One command per array is reused and reinitialised every visit.
    CustomCommand _customCommand;
    CustomCommand _customCommandGLPoint;
    CustomCommand _customCommandGLLine;

    // Set by init and clear, and cleared by bindForDraw after an upload.
    bool _dirty = false;
    bool _dirtyGLPoint = false;
    bool _dirtyGLLine = false;

private:
    // Whether the VAOs were made at init; decides binding and deletion.
    bool _usesVAO = false;
    // The renderer of the last visit, whose frame statistics the callbacks feed.
    Renderer* _drawRenderer = nullptr;
    // Where the length program reads its texture coordinate.
    GLuint _texCoordAttrib = 2;

    // Generates one buffer, plus a VAO when VAOs are used, and uploads the whole capacity.
    void setupBuffer(GLuint* vao, GLuint* vbo, const V2F_C4B_T2F* data, int capacity);
    void bindForDraw(GLuint vao, GLuint vbo, const V2F_C4B_T2F* data, int capacity, bool* dirty,
                     uint32_t plainAttribs);
};

}  // namespace kiln
