/*
 * Implements the quaternion operations: building from an axis and angle, inversion, the Hamilton
 * product, normalisation, interpolation and rotation of a Vec3. The get* methods copy *this and
 * run the in-place method on the copy. The binary operations compute into locals before writing
 * dst, so dst may alias an operand.
 */
#include "core/math/Quaternion.h"

#include <cmath>

#include "core/math/Mat4.h"

namespace kiln {

Quaternion::Quaternion(const Vec3& axis, float angle) : Quaternion() {
    createFromAxisAngle(axis, angle, this);
}

const Quaternion& Quaternion::identity() {
    // Function-local static: built once, thread-safe since C++11.
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) { m.getRotation(dst); }

// For angle pi/2 about (0, 0, 2), the axis becomes (0, 0, 1) and the result is (0, 0, 0.7071,
// 0.7071). A zero axis stays zero, which leaves only the scalar part cos(angle/2).
void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst) {
    const float halfAngle = angle * 0.5f;
    const float sinHalf = std::sin(halfAngle);
    Vec3 n(axis);
    n.normalize();
    dst->x = n.x * sinHalf;
    dst->y = n.y * sinHalf;
    dst->z = n.z * sinHalf;
    dst->w = std::cos(halfAngle);
}

// A non-unit quaternion has its conjugate divided by the squared length, so (0, 0, 0, 2) becomes
// (0, 0, 0, 0.5). Below the tolerance the quaternion is left unchanged.
bool Quaternion::inverse() {
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        conjugate();
        return true;
    }
    if (n < MATH_TOLERANCE) {
        return false;
    }
    n = 1.0f / n;
    x = -x * n;
    y = -y * n;
    z = -z * n;
    w = w * n;
    return true;
}

// The result of inverse() is dropped, so a quaternion with no inverse comes back as an unchanged
// copy.
Quaternion Quaternion::getInversed() const {
    Quaternion q(*this);
    q.inverse();
    return q;
}

// This is the Hamilton product q1 * q2. When it is applied to a vector, q2's rotation happens
// first and q1's second.
void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst) {
    const float nx = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
    const float ny = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    const float nz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    const float nw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    dst->set(nx, ny, nz, nw);
}

void Quaternion::normalize() {
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    if (n < MATH_TOLERANCE) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
    w *= n;
}

Quaternion Quaternion::getNormalized() const {
    Quaternion q(*this);
    q.normalize();
    return q;
}

// For the identity the axis stays zero, because Vec3::normalize keeps near-zero vectors, and the
// returned angle is 0.
float Quaternion::toAxisAngle(Vec3* axis) const {
    Quaternion q(*this);
    q.normalize();
    axis->set(q.x, q.y, q.z);
    axis->normalize();
    return 2.0f * std::acos(q.w);
}

// This blends the components directly and does not renormalise. Halfway between (0, 0, 0, 1) and
// (0, 0, 1, 0) is (0, 0, 0.5, 0.5), whose length is about 0.707.
void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    const float t1 = 1.0f - t;
    dst->set(t1 * q1.x + t * q2.x, t1 * q1.y + t * q2.y, t1 * q1.z + t * q2.z, t1 * q1.w + t * q2.w);
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    slerp(q1.x, q1.y, q1.z, q1.w, q2.x, q2.y, q2.z, q2.w, t, &dst->x, &dst->y, &dst->z, &dst->w);
}

// An approximation free of division, trigonometry and square roots: fold
// the angle, bisect the interval, then correct the result's length.
void Quaternion::slerp(float q1x, float q1y, float q1z, float q1w, float q2x, float q2y, float q2z,
                       float q2w, float t, float* dstx, float* dsty, float* dstz, float* dstw) {
    if (t == 0.0f) {
        *dstx = q1x;
        *dsty = q1y;
        *dstz = q1z;
        *dstw = q1w;
        return;
    }
    if (t == 1.0f) {
        *dstx = q2x;
        *dsty = q2y;
        *dstz = q2z;
        *dstw = q2w;
        return;
    }
    if (q1x == q2x && q1y == q2y && q1z == q2z && q1w == q2w) {
        *dstx = q1x;
        *dsty = q1y;
        *dstz = q1z;
        *dstw = q1w;
        return;
    }

    const float cosTheta = q1x * q2x + q1y * q2y + q1z * q2z + q1w * q2w;
    // When the dot product is negative, alphaSign negates q1's weight so the blend takes the
    // shorter arc. halfY is then 1 + |cos|.
    const float alphaSign = cosTheta >= 0.0f ? 1.0f : -1.0f;
    const float halfY = 1.0f + alphaSign * cosTheta;

    // This folds t about 0.5. For t = 0.25 it ends with f1 = 0.5, f2a = 0.5 and f2b = 0; for t =
    // 0.75 it ends with f1 = 0.5, f2a = 0 and f2b = 0.5. So f1 feeds both weights, while f2a or
    // f2b adds weight only toward the nearer end.
    float f2b = t - 0.5f;
    float u = f2b >= 0.0f ? f2b : -f2b;
    float f2a = u - f2b;
    f2b += u;
    u += u;
    float f1 = 1.0f - u;

    // h starts as a polynomial in halfY and is refined by one multiplicative correction step.
    float h = 1.09f - (0.476537f - 0.0903321f * halfY) * halfY;
    h *= 1.5f - halfY * h * h;
    const float v = 1.0f - halfY * h;

    auto series = [v](float s) {
        return 1.0f +
               v * (s - 1.0f) *
                   (-0.33333334f +
                    v * (s - 4.0f) *
                        (0.033333335f + v * (s - 9.0f) * (-0.0015873016f + v * (s - 16.0f) * 4.409171e-5f)));
    };
    const float ratio1 = series(f1 * f1);
    const float ratio2 = series(u * u);

    f1 *= ratio1 * h;
    f2a *= ratio2;
    f2b *= ratio2;
    const float alpha = alphaSign * (f1 + f2a);
    const float beta = f1 + f2b;

    const float w = alpha * q1w + beta * q2w;
    const float x = alpha * q1x + beta * q2x;
    const float y = alpha * q1y + beta * q2y;
    const float z = alpha * q1z + beta * q2z;

    // This is one correction step toward unit length: a squared length of 1.02 gives k = 0.99,
    // which brings the squared length to about 0.9997.
    const float k = 1.5f - 0.5f * (w * w + x * x + y * y + z * z);
    *dstw = w * k;
    *dstx = x * k;
    *dsty = y * k;
    *dstz = z * k;
}

// Computes v + 2w(q x v) + 2 q x (q x v), where q is the vector part; for a unit quaternion this
// rotates v. For example, (0, 0, 0.7071, 0.7071) applied to (1, 0, 0) gives (0, 1, 0).
Vec3 Quaternion::operator*(const Vec3& v) const {
    const Vec3 qv(x, y, z);
    Vec3 uv;
    Vec3 uuv;
    Vec3::cross(qv, v, &uv);
    Vec3::cross(qv, uv, &uuv);
    uv *= 2.0f * w;
    uuv *= 2.0f;
    return v + uv + uuv;
}

}  // namespace kiln
