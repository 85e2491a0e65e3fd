/*
 * Implements the Vec2 members that need cmath: lengths, the angle, normalisation, tolerant
 * comparison, rotation about a pivot and line intersection.
 */
#include "core/math/Vec2.h"

#include <cmath>

namespace kiln {

float Vec2::length() const { return std::sqrt(x * x + y * y); }

float Vec2::distance(const Vec2& v) const { return std::sqrt(distanceSquared(v)); }

// atan2 returns a value in [-pi, pi], and the zero vector gives 0.
float Vec2::getAngle() const { return std::atan2(y, x); }

void Vec2::normalize() {
    float n = x * x + y * y;
    // Already unit length: leave the bits alone.
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    // A (near) zero vector stays as it is.
    if (n < MATH_FLOAT_SMALL) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
}

Vec2 Vec2::getNormalized() const {
    Vec2 v(*this);
    v.normalize();
    return v;
}

bool Vec2::equals(const Vec2& v) const {
    return std::fabs(x - v.x) < MATH_FLOAT_EPSILON && std::fabs(y - v.y) < MATH_FLOAT_EPSILON;
}

// The bounds are inclusive: with variance 0.5, (1, 1) matches (1.5, 0.5).
bool Vec2::fuzzyEquals(const Vec2& v, float variance) const {
    return x - variance <= v.x && v.x <= x + variance && y - variance <= v.y && v.y <= y + variance;
}

// Rotating (1, 0) about the origin by pi/2 gives approximately (0, 1).
Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const {
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vec2(pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& P, const Vec2& Q, float* S,
                           float* T) {
    if ((A.x == B.x && A.y == B.y) || (P.x == Q.x && P.y == Q.y)) {
        return false;
    }
    // A zero denom means the lines are parallel or collinear. For A(0,0), B(2,0), P(1,-1) and
    // Q(1,1), denom is 4 and S = T = 0.5, so the lines meet at (1, 0). Values outside [0, 1] put
    // the hit beyond a segment's ends.
    const float denom = (Q.y - P.y) * (B.x - A.x) - (Q.x - P.x) * (B.y - A.y);
    if (denom == 0.0f) {
        return false;
    }
    if (S != nullptr) {
        *S = ((Q.x - P.x) * (A.y - P.y) - (Q.y - P.y) * (A.x - P.x)) / denom;
    }
    if (T != nullptr) {
        *T = ((A.y - P.y) * (B.x - A.x) - (A.x - P.x) * (B.y - A.y)) / denom;
    }
    return true;
}

}  // namespace kiln
