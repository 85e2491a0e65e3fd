/*
 * Implements the Vec3 length, normalisation and cross products; the cross products pass the
 * members x, y, z to MathUtil::crossVec3 as a float array.
 */
#include "core/math/Vec3.h"

#include <cmath>

#include "core/math/MathUtil.h"

namespace kiln {

float Vec3::length() const { return std::sqrt(x * x + y * y + z * z); }

float Vec3::distance(const Vec3& v) const { return std::sqrt(distanceSquared(v)); }

void Vec3::normalize() {
    float n = x * x + y * y + z * z;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    if (n < MATH_FLOAT_SMALL) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
}

Vec3 Vec3::getNormalized() const {
    Vec3 v(*this);
    v.normalize();
    return v;
}

// Passing &x as both input and output works because crossVec3 computes all three results before it
// stores any.
void Vec3::cross(const Vec3& v) { MathUtil::crossVec3(&x, &v.x, &x); }

void Vec3::cross(const Vec3& a, const Vec3& b, Vec3* dst) { MathUtil::crossVec3(&a.x, &b.x, &dst->x); }

}  // namespace kiln
