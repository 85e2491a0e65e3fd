// The shape operations of the draw node: each appends vertices to one of the
// three client arrays and marks that array for upload.
#include <cmath>
#include <memory>
#include <new>

#include "scene/DrawNode.h"
#include "scene/DrawingCurves.h"

namespace kiln {

namespace {

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Tex2F& texCoord = Tex2F()) {
    V2F_C4B_T2F v;
    v.position = position;
    v.color = color;
    v.texCoord = texCoord;
    return v;
}

Tex2F tex(const Vec2& v) { return Tex2F(v.x, v.y); }

Vec2 perp(const Vec2& v) { return Vec2(-v.y, v.x); }

}  // namespace

// --- points and lines ---

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color) {
    if (!ensureCapacityGLPoint(1)) {
        return;
    }
    _bufferGLPoint[_bufferCountGLPoint] = vertex(position, Color4B(color));
    _pointColor = color;
    _pointSize = static_cast<int>(pointSize);
    _bufferCountGLPoint += 1;
    _dirtyGLPoint = true;
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color) {
    if (position == nullptr || numberOfPoints == 0 ||
        !ensureCapacityGLPoint(static_cast<int>(numberOfPoints))) {
        return;
    }
    const Color4B c(color);
    for (unsigned int i = 0; i < numberOfPoints; ++i) {
        _bufferGLPoint[_bufferCountGLPoint + static_cast<int>(i)] = vertex(position[i], c);
    }
    _pointColor = color;
    _bufferCountGLPoint += static_cast<int>(numberOfPoints);
    _dirtyGLPoint = true;
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    if (!ensureCapacityGLLine(2)) {
        return;
    }
    const Color4B c(color);
    V2F_C4B_T2F* point = _bufferGLLine + _bufferCountGLLine;
    point[0] = vertex(origin, c);
    point[1] = vertex(destination, c);
    _bufferCountGLLine += 2;
    _dirtyGLLine = true;
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y), color);
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y), color);
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y), color);
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y), color);
}

void DrawNode::drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon,
                        const Color4F& color) {
    if (poli == nullptr || numberOfPoints == 0) {
        return;
    }
    const int count = static_cast<int>(numberOfPoints);
    const int vertexCount = closePolygon ? 2 * count : 2 * (count - 1);
    if (vertexCount == 0 || !ensureCapacityGLLine(vertexCount)) {
        return;
    }
    const Color4B c(color);
    V2F_C4B_T2F* point = _bufferGLLine + _bufferCountGLLine;
    for (int i = 0; i < count - 1; ++i) {
        *point++ = vertex(poli[i], c);
        *point++ = vertex(poli[i + 1], c);
    }
    if (closePolygon) {
        *point++ = vertex(poli[count - 1], c);
        *point++ = vertex(poli[0], c);
    }
    _bufferCountGLLine += vertexCount;
    _dirtyGLLine = true;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color) {
    if (segments == 0) {
        return;
    }
    segments = drawing::boundedSegments(segments, "DrawNode::drawCircle");
    const unsigned int rim = segments + 1;
    const unsigned int total = drawLineToCenter ? rim + 1 : rim;
    std::unique_ptr<Vec2[]> points(new (std::nothrow) Vec2[total]);
    if (!points) {
        return;
    }
    auto rimPoints = drawing::circlePoints(center, radius, angle, segments, scaleX, scaleY, rim);
    if (!rimPoints) {
        return;
    }
    for (unsigned int i = 0; i < rim; ++i) {
        points[i] = rimPoints[i];
    }
    if (drawLineToCenter) {
        points[rim] = center;
    }
    drawPoly(points.get(), total, true, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, const Color4F& color) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                              unsigned int segments, const Color4F& color) {
    segments = drawing::boundedSegments(segments, "DrawNode::drawQuadBezier");
    auto points = drawing::quadBezierPoints(origin, control, destination, segments);
    if (points) {
        drawPoly(points.get(), segments + 1, false, color);
    }
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned int segments, const Color4F& color) {
    segments = drawing::boundedSegments(segments, "DrawNode::drawCubicBezier");
    auto points = drawing::cubicBezierPoints(origin, control1, control2, destination, segments);
    if (points) {
        drawPoly(points.get(), segments + 1, false, color);
    }
}

void DrawNode::drawCardinalSpline(PointArray* config, float tension, unsigned int segments,
                                  const Color4F& color) {
    segments = drawing::boundedSegments(segments, "DrawNode::drawCardinalSpline");
    auto points = drawing::cardinalSplinePoints(config, tension, segments);
    if (points) {
        drawPoly(points.get(), segments + 1, false, color);
    }
}

void DrawNode::drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color) {
    drawCardinalSpline(points, 0.5f, segments, color);
}

// --- filled shapes ---

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color) {
    if (!ensureCapacity(6)) {
        return;
    }
    const Color4B c(color);
    const V2F_C4B_T2F a = vertex(Vec2(pos.x - radius, pos.y - radius), c, Tex2F(-1.0f, -1.0f));
    const V2F_C4B_T2F b = vertex(Vec2(pos.x - radius, pos.y + radius), c, Tex2F(-1.0f, 1.0f));
    const V2F_C4B_T2F cc = vertex(Vec2(pos.x + radius, pos.y + radius), c, Tex2F(1.0f, 1.0f));
    const V2F_C4B_T2F d = vertex(Vec2(pos.x + radius, pos.y - radius), c, Tex2F(1.0f, -1.0f));
    V2F_C4B_T2F* out = _buffer + _bufferCount;
    out[0] = a;
    out[1] = b;
    out[2] = cc;
    out[3] = a;
    out[4] = cc;
    out[5] = d;
    _bufferCount += 6;
    _dirty = true;
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4,
                        const Color4F& color) {
    if (!ensureCapacity(6)) {
        return;
    }
    const Color4B c(color);
    const V2F_C4B_T2F a = vertex(p1, c, Tex2F(-1.0f, -1.0f));
    const V2F_C4B_T2F b = vertex(p2, c, Tex2F(-1.0f, 1.0f));
    const V2F_C4B_T2F cc = vertex(p3, c, Tex2F(1.0f, 1.0f));
    const V2F_C4B_T2F d = vertex(p4, c, Tex2F(1.0f, -1.0f));
    V2F_C4B_T2F* out = _buffer + _bufferCount;
    out[0] = a;
    out[1] = b;
    out[2] = cc;
    out[3] = a;
    out[4] = cc;
    out[5] = d;
    _bufferCount += 6;
    _dirty = true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    if (!ensureCapacity(18)) {
        return;
    }
    const Color4B c(color);
    const Vec2 a = from;
    const Vec2 b = to;
    const Vec2 n = perp(b - a).getNormalized();
    const Vec2 t = perp(n);
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    const Vec2 q0 = b - (nw + tw);
    const Vec2 q1 = b + (nw - tw);
    const Vec2 q2 = b - nw;
    const Vec2 q3 = b + nw;
    const Vec2 q4 = a - nw;
    const Vec2 q5 = a + nw;
    const Vec2 q6 = a - (nw - tw);
    const Vec2 q7 = a + (nw + tw);

    const V2F_C4B_T2F triangles[18] = {
        vertex(q0, c, tex(-(n + t))), vertex(q1, c, tex(n - t)), vertex(q2, c, tex(-n)),
        vertex(q3, c, tex(n)),        vertex(q1, c, tex(n - t)), vertex(q2, c, tex(-n)),
        vertex(q3, c, tex(n)),        vertex(q4, c, tex(-n)),    vertex(q2, c, tex(-n)),
        vertex(q3, c, tex(n)),        vertex(q4, c, tex(-n)),    vertex(q5, c, tex(n)),
        vertex(q6, c, tex(t - n)),    vertex(q4, c, tex(-n)),    vertex(q5, c, tex(n)),
        vertex(q6, c, tex(t - n)),    vertex(q7, c, tex(n + t)), vertex(q5, c, tex(n)),
    };
    V2F_C4B_T2F* out = _buffer + _bufferCount;
    for (const V2F_C4B_T2F& v : triangles) {
        *out++ = v;
    }
    _bufferCount += 18;
    _dirty = true;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // A fill needs three corners; fewer append nothing rather than a negative count.
    if (verts == nullptr || count < 3) {
        return;
    }
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    const int vertexCount = outline ? 3 * (3 * count - 2) : 3 * (count - 2);
    if (!ensureCapacity(vertexCount)) {
        return;
    }
    struct Extrude {
        Vec2 offset;
        Vec2 n;
    };
    std::unique_ptr<Extrude[]> extrude;
    if (outline) {
        extrude.reset(new (std::nothrow) Extrude[static_cast<size_t>(count)]);
        if (!extrude) {
            return;
        }
    }

    const Color4B fill(fillColor);
    V2F_C4B_T2F* cursor = _buffer + _bufferCount;
    for (int i = 0; i < count - 2; ++i) {
        *cursor++ = vertex(verts[0], fill);
        *cursor++ = vertex(verts[i + 1], fill);
        *cursor++ = vertex(verts[i + 2], fill);
    }

    if (outline) {
        for (int i = 0; i < count; ++i) {
            const Vec2 v0 = verts[(i - 1 + count) % count];
            const Vec2 v1 = verts[i];
            const Vec2 v2 = verts[(i + 1) % count];
            const Vec2 n1 = perp(v1 - v0).getNormalized();
            const Vec2 n2 = perp(v2 - v1).getNormalized();
            const float factor = static_cast<float>(1.0 / (static_cast<double>(n1.dot(n2)) + 1.0));
            extrude[i].offset = (n1 + n2) * factor;
            extrude[i].n = n2;
        }
        const Color4B border(borderColor);
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const Vec2 v0 = verts[i];
            const Vec2 v1 = verts[j];
            const Vec2 n0 = extrude[i].n;
            const Vec2 offset0 = extrude[i].offset;
            const Vec2 offset1 = extrude[j].offset;
            const Vec2 inner0 = v0 - offset0 * borderWidth;
            const Vec2 inner1 = v1 - offset1 * borderWidth;
            const Vec2 outer0 = v0 + offset0 * borderWidth;
            const Vec2 outer1 = v1 + offset1 * borderWidth;
            *cursor++ = vertex(inner0, border, tex(-n0));
            *cursor++ = vertex(inner1, border, tex(-n0));
            *cursor++ = vertex(outer1, border, tex(n0));
            *cursor++ = vertex(inner0, border, tex(-n0));
            *cursor++ = vertex(outer0, border, tex(n0));
            *cursor++ = vertex(outer1, border, tex(n0));
        }
    }
    _bufferCount += vertexCount;
    _dirty = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 vertices[] = {origin, Vec2(destination.x, origin.y), destination,
                             Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void DrawNode::drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color) {
    drawPolygon(poli, static_cast<int>(numberOfPoints), color, 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               float scaleX, float scaleY, const Color4F& color) {
    segments = drawing::boundedSegments(segments, "DrawNode::drawSolidCircle");
    auto points = drawing::circlePoints(center, radius, angle, segments, scaleX, scaleY, segments);
    if (points) {
        drawSolidPoly(points.get(), segments, color);
    }
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    if (!ensureCapacity(3)) {
        return;
    }
    const Color4B c(color);
    V2F_C4B_T2F* out = _buffer + _bufferCount;
    out[0] = vertex(p1, c);
    out[1] = vertex(p2, c);
    out[2] = vertex(p3, c);
    _bufferCount += 3;
    _dirty = true;
}

}  // namespace kiln
