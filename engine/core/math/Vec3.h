/*
 * Declares the three-float vector in three forms: in-place mutators, static forms that write
 * through a dst pointer, and operators that return a new value. The members that need cmath are
 * defined in Vec3.cpp.
 */
#pragma once

#include "core/math/MathBase.h"

namespace kiln {

// A 3D point or direction of three floats, nothing else stored.
class Vec3 {
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    // Reads array[0..2] into x, y, z, so the array must hold at least three floats.
    explicit Vec3(const float* array) { set(array); }
    constexpr Vec3(const Vec3& other) = default;
    Vec3& operator=(const Vec3& other) = default;

    void set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }
    void set(const float* array) {
        x = array[0];
        y = array[1];
        z = array[2];
    }
    void set(const Vec3& v) { *this = v; }
    void setZero() { x = y = z = 0.0f; }

    void add(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    void subtract(const Vec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    // The sums are evaluated before set stores them, so dst may be a or b.
    static void add(const Vec3& a, const Vec3& b, Vec3* dst) { dst->set(a.x + b.x, a.y + b.y, a.z + b.z); }
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst) { dst->set(a.x - b.x, a.y - b.y, a.z - b.z); }
    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
    }
    void negate() {
        x = -x;
        y = -y;
        z = -z;
    }

    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    float length() const;
    float lengthSquared() const { return x * x + y * y + z * z; }
    float distance(const Vec3& v) const;
    float distanceSquared(const Vec3& v) const {
        const float dx = v.x - x, dy = v.y - y, dz = v.z - z;
        return dx * dx + dy * dy + dz * dz;
    }
    // This is an exact test, whereas normalize treats lengths below MATH_FLOAT_SMALL as zero.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

    // A vector that is exactly unit length is left bit for bit, and a near-zero vector stays
    // unchanged rather than being divided by a tiny length.
    void normalize();
    Vec3 getNormalized() const;

    // this <- this x v
    void cross(const Vec3& v);
    // dst <- a x b; dst may be a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);

    // From (0, 0, 0) toward (10, 0, 0) with alpha 0.25 the result is (2.5, 0, 0). Alpha is not
    // clamped, so values past 1 extrapolate.
    Vec3 lerp(const Vec3& target, float alpha) const { return *this * (1.0f - alpha) + target * alpha; }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) {
        add(v);
        return *this;
    }
    Vec3& operator-=(const Vec3& v) {
        subtract(v);
        return *this;
    }
    Vec3& operator*=(float s) {
        scale(s);
        return *this;
    }
    // Exact component equality with no epsilon tolerance.
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;
};

// Lets the scalar come first, as in 2.0f * v.
inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

// Inline variables, so every translation unit shares a single definition.
inline const Vec3 Vec3::ZERO(0.0f, 0.0f, 0.0f);
inline const Vec3 Vec3::ONE(1.0f, 1.0f, 1.0f);
inline const Vec3 Vec3::UNIT_X(1.0f, 0.0f, 0.0f);
inline const Vec3 Vec3::UNIT_Y(0.0f, 1.0f, 0.0f);
inline const Vec3 Vec3::UNIT_Z(0.0f, 0.0f, 1.0f);

}  // namespace kiln
