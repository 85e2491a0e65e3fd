#pragma once

// Shared constants of the float math types.

namespace kiln {

// Smallest float step above 1; vector, size and rectangle comparisons use it.
constexpr float MATH_FLOAT_EPSILON = 1.1920929e-7f;
// Below this a length or determinant is treated as zero.
constexpr float MATH_FLOAT_SMALL = 2e-37f;
// Tolerance for quaternion normalisation, decomposition and the perspective tangent.
constexpr float MATH_TOLERANCE = 1e-6f;
constexpr float MATH_PI = 3.14159265358979323846f;
constexpr float MATH_PIOVER2 = 1.57079632679489661923f;
constexpr float MATH_DEG_TO_RAD_FACTOR = 0.017453292f;
constexpr float MATH_RAD_TO_DEG_FACTOR = 57.29577951f;

constexpr float MATH_DEG_TO_RAD(float degrees) { return degrees * MATH_DEG_TO_RAD_FACTOR; }
constexpr float MATH_RAD_TO_DEG(float radians) { return radians * MATH_RAD_TO_DEG_FACTOR; }

}  // namespace kiln
