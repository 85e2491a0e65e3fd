/*
 * Declares the rotation quaternion as a value type with public float members x, y, z, w, in the
 * same order that the array constructor and set(const float*) read them. Most operations are
 * implemented in Quaternion.cpp.
 */
#pragma once

#include "core/math/Vec3.h"

namespace kiln {

class Mat4;

// A rotation quaternion: vector part x, y, z then scalar part w.
class Quaternion {
public:
    float x;
    float y;
    float z;
    float w;

    // Default construction gives the identity rotation (w = 1), not the zero quaternion.
    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Quaternion(const float* array) { set(array); }
    // Rotation of angle radians about axis (normalised here).
    Quaternion(const Vec3& axis, float angle);
    constexpr Quaternion(const Quaternion& other) = default;
    Quaternion& operator=(const Quaternion& other) = default;

    // The shared identity rotation, built on first use.
    static const Quaternion& identity();
    // All four components are zero, unlike identity(); this value has no inverse.
    static const Quaternion ZERO;

    // These are exact float comparisons, so an identity that picked up rounding error in w does
    // not count.
    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    void set(const float* array) { set(array[0], array[1], array[2], array[3]); }
    void setIdentity() { set(0.0f, 0.0f, 0.0f, 1.0f); }

    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);

    void conjugate() {
        x = -x;
        y = -y;
        z = -z;
    }
    // For a unit quaternion this equals the inverse and needs no division.
    Quaternion getConjugated() const { return Quaternion(-x, -y, -z, w); }
    // False when the quaternion has no inverse (zero length).
    bool inverse();
    Quaternion getInversed() const;
    // Sets this to this * q; passing this as dst works because multiply computes into locals
    // first.
    void multiply(const Quaternion& q) { multiply(*this, q, this); }
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);
    void normalize();
    Quaternion getNormalized() const;
    // Writes the unit axis and returns the angle in radians.
    float toAxisAngle(Vec3* axis) const;

    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);

    Quaternion operator*(const Quaternion& q) const {
        Quaternion r;
        multiply(*this, q, &r);
        return r;
    }
    Quaternion& operator*=(const Quaternion& q) {
        multiply(q);
        return *this;
    }
    Vec3 operator*(const Vec3& v) const;
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

private:
    // The component-wise form that the public slerp forwards to, writing its result through
    // pointers to dst's members.
    static void slerp(float q1x, float q1y, float q1z, float q1w, float q2x, float q2y, float q2z,
                      float q2w, float t, float* dstx, float* dsty, float* dstz, float* dstw);
};

// A C++17 inline variable, so every translation unit that includes this header shares one
// definition.
inline const Quaternion Quaternion::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

}  // namespace kiln
