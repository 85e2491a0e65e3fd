/*
 * Declares a plain four-float value type with component-wise arithmetic, a dot product and exact
 * equality; only length is defined out of line.
 */
#pragma once

#include "core/math/MathBase.h"

namespace kiln {

// Four floats: homogeneous points, plane equations and shader vectors.
class Vec4 {
public:
    float x;
    float y;
    float z;
    float w;

    // All four components default to zero, w included, unlike Quaternion's identity default.
    constexpr Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    constexpr Vec4(const Vec4& other) = default;
    Vec4& operator=(const Vec4& other) = default;

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    // Reads array[0..3], so the array must hold at least four floats.
    void set(const float* array) { set(array[0], array[1], array[2], array[3]); }

    float dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    float length() const;
    // The dot product with itself, which avoids the square root in length().
    float lengthSquared() const { return dot(*this); }

    Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vec4& v) const { return !(*this == v); }

    static const Vec4 ZERO;
    static const Vec4 ONE;
};

// Inline variables, so all translation units share one definition.
inline const Vec4 Vec4::ZERO(0.0f, 0.0f, 0.0f, 0.0f);
inline const Vec4 Vec4::ONE(1.0f, 1.0f, 1.0f, 1.0f);

}  // namespace kiln
