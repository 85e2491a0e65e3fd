#pragma once

#include "core/math/MathBase.h"

namespace kiln {

// A 2D point or direction of two floats; nothing else is stored, so arrays of
// it can be handed to GL as they are.
class Vec2 {
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}
    constexpr Vec2(const Vec2& other) = default;
    Vec2& operator=(const Vec2& other) = default;

    void setPoint(float xx, float yy) {
        x = xx;
        y = yy;
    }
    void set(float xx, float yy) { setPoint(xx, yy); }

    void add(const Vec2& v) {
        x += v.x;
        y += v.y;
    }
    void subtract(const Vec2& v) {
        x -= v.x;
        y -= v.y;
    }
    void scale(float s) {
        x *= s;
        y *= s;
    }
    void negate() {
        x = -x;
        y = -y;
    }

    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    float cross(const Vec2& v) const { return x * v.y - y * v.x; }
    float length() const;
    float lengthSquared() const { return x * x + y * y; }
    float getLength() const { return length(); }
    float getLengthSq() const { return lengthSquared(); }
    float distance(const Vec2& v) const;
    float distanceSquared(const Vec2& v) const {
        const float dx = v.x - x, dy = v.y - y;
        return dx * dx + dy * dy;
    }
    float getDistance(const Vec2& v) const { return distance(v); }
    // Angle of the vector from the positive x axis, in radians.
    float getAngle() const;
    bool isZero() const { return x == 0.0f && y == 0.0f; }

    void normalize();
    Vec2 getNormalized() const;

    // Per-component comparison with the float epsilon (strictly less).
    bool equals(const Vec2& v) const;
    bool fuzzyEquals(const Vec2& v, float variance) const;

    // The point rotated about pivot by angle radians, counter-clockwise.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;
    Vec2 getMidpoint(const Vec2& other) const { return Vec2((x + other.x) * 0.5f, (y + other.y) * 0.5f); }
    Vec2 lerp(const Vec2& other, float alpha) const {
        return Vec2(x * (1.0f - alpha) + other.x * alpha, y * (1.0f - alpha) + other.y * alpha);
    }
    Vec2 getPerp() const { return Vec2(-y, x); }

    // Intersection of line A-B with line P-Q. S and T (either may be null)
    // receive the hit's parameters along A->B and P->Q. False for degenerate
    // or parallel lines, in which case neither is written.
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& P, const Vec2& Q,
                                float* S = nullptr, float* T = nullptr);

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) {
        add(v);
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        subtract(v);
        return *this;
    }
    Vec2& operator*=(float s) {
        scale(s);
        return *this;
    }
    Vec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }
    bool operator<(const Vec2& v) const { return x < v.x || (x == v.x && y < v.y); }

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 UNIT_X;
    static const Vec2 UNIT_Y;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;
};

inline Vec2 operator*(float s, const Vec2& v) { return Vec2(v.x * s, v.y * s); }

inline const Vec2 Vec2::ZERO(0.0f, 0.0f);
inline const Vec2 Vec2::ONE(1.0f, 1.0f);
inline const Vec2 Vec2::UNIT_X(1.0f, 0.0f);
inline const Vec2 Vec2::UNIT_Y(0.0f, 1.0f);
inline const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
inline const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.0f, 0.0f);
inline const Vec2 Vec2::ANCHOR_TOP_LEFT(0.0f, 1.0f);
inline const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT(1.0f, 0.0f);
inline const Vec2 Vec2::ANCHOR_TOP_RIGHT(1.0f, 1.0f);
inline const Vec2 Vec2::ANCHOR_MIDDLE_LEFT(0.0f, 0.5f);
inline const Vec2 Vec2::ANCHOR_MIDDLE_RIGHT(1.0f, 0.5f);
inline const Vec2 Vec2::ANCHOR_MIDDLE_TOP(0.5f, 1.0f);
inline const Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM(0.5f, 0.0f);

using Point = Vec2;

}  // namespace kiln
