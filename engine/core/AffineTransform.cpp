/*
 * Free functions over AffineTransform and Mat4. They apply transforms to points, sizes and
 * rectangles, and build transforms by putting a translation, rotation or scale before an existing
 * one. They also concatenate, compare and invert transforms, and convert them to and from a
 * 16-float matrix. Rectangles map through their four corners, and the result is the axis-aligned
 * box around those corners.
 */
#include "core/AffineTransform.h"

#include <algorithm>
#include <cmath>

#include "core/math/Mat4.h"

namespace kiln {

AffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return AffineTransform{a, b, c, d, tx, ty};
}

AffineTransform AffineTransformMakeIdentity() { return AffineTransform::IDENTITY; }

Vec2 __CCPointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    // Double precision, rounded once per coordinate.
    const double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    const double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform) {
    Vec3 v;
    // With w at 1 the matrix's translation applies; only x and y of the result are kept.
    transform.transformVector(point.x, point.y, 0.0f, 1.0f, &v);
    return Vec2(v.x, v.y);
}

Size __CCSizeApplyAffineTransform(const Size& size, const AffineTransform& t) {
    // A size is treated as a vector, so the translation is left out, and a flip or rotation can
    // give a negative width or height.
    const double w = static_cast<double>(t.a) * size.width + static_cast<double>(t.c) * size.height;
    const double h = static_cast<double>(t.b) * size.width + static_cast<double>(t.d) * size.height;
    return Size(static_cast<float>(w), static_cast<float>(h));
}

namespace {

Rect boundsOf(const Vec2 (&corners)[4]) {
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

// Example: a 90-degree rotation (a 0, b 1, c -1, d 0) takes the corners of (0,0,2,1) to (0,0),
// (0,2), (-1,0) and (-1,2), giving Rect(-1,0,1,2).
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    const float left = rect.getMinX(), right = rect.getMaxX();
    const float bottom = rect.getMinY(), top = rect.getMaxY();
    const Vec2 corners[4] = {
        __CCPointApplyAffineTransform(Vec2(left, bottom), t),
        __CCPointApplyAffineTransform(Vec2(right, bottom), t),
        __CCPointApplyAffineTransform(Vec2(left, top), t),
        __CCPointApplyAffineTransform(Vec2(right, top), t),
    };
    return boundsOf(corners);
}

Rect RectApplyTransform(const Rect& rect, const Mat4& transform) {
    const float left = rect.getMinX(), right = rect.getMaxX();
    const float bottom = rect.getMinY(), top = rect.getMaxY();
    const Vec2 corners[4] = {
        PointApplyTransform(Vec2(left, bottom), transform),
        PointApplyTransform(Vec2(right, bottom), transform),
        PointApplyTransform(Vec2(left, top), transform),
        PointApplyTransform(Vec2(right, top), transform),
    };
    return boundsOf(corners);
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty) {
    // The translation applies before t: (tx, ty) goes through t's linear part and is added to t's
    // offset.
    return AffineTransform{t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angle) {
    // The angle is in radians, and the rotation applies before t, as the translation and scale do;
    // t's offset is unchanged.
    const float s = std::sin(angle);
    const float k = std::cos(angle);
    return AffineTransform{t.a * k + t.c * s, t.b * k + t.d * s, t.c * k - t.a * s,
                           t.d * k - t.b * s, t.tx,           t.ty};
}

AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy) {
    return AffineTransform{t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    // Example: t1 translates by (5,0) and t2 scales by 2, so the new tx is 5 * 2 + 0 * 0 + 0 = 10.
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,
                           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

Mat4 TransformConcat(const Mat4& m1, const Mat4& m2) {
    Mat4 r(m1);
    r.multiply(m2);
    return r;
}

bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2) {
    // An exact float comparison: there is no tolerance, and NaN entries never compare equal.
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx &&
           t1.ty == t2.ty;
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
    // Example: x maps to 2x + 4 (a = d = 2, tx = 4). The determinant is 4 and k is 0.25, so the
    // new a is 0.5 and the new tx is 0.25 * (0 - 2 * 4) = -2, which gives 0.5x - 2.
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform{k * t.d,  -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx),
                           k * (t.b * t.tx - t.a * t.ty)};
}

void CGAffineToGL(const AffineTransform& t, float* m) {
    for (int i = 0; i < 16; ++i) {
        m[i] = 0.0f;
    }
    // Column-major layout: the first two columns take (a, b) and (c, d), z passes through
    // unchanged, and entries 12 and 13 hold the translation.
    m[0] = t.a;
    m[1] = t.b;
    m[4] = t.c;
    m[5] = t.d;
    m[10] = 1.0f;
    m[12] = t.tx;
    m[13] = t.ty;
    m[15] = 1.0f;
}

void GLToCGAffine(const float* m, AffineTransform* t) {
    // Reads back only the six slots CGAffineToGL writes; every other entry of m is ignored.
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

}  // namespace kiln
