#pragma once

namespace kiln {

// Array routines under the matrix and vector types. Each reads all of its
// inputs before writing, so dst may alias any input.
class MathUtil {
public:
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst = m1 x m2, all column-major.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    static void addMatrix(const float* m, float scalar, float* dst);
    static void addMatrix(const float* m1, const float* m2, float* dst);
    static void subtractMatrix(const float* m1, const float* m2, float* dst);
    static void negateMatrix(const float* m, float* dst);
    static void transposeMatrix(const float* m, float* dst);
    // dst[0..2] = first three components of m x (x, y, z, w).
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    // dst[0..3] = m x v.
    static void transformVec4(const float* m, const float* v, float* dst);
    static void crossVec3(const float* a, const float* b, float* dst);
    // Exponential smoothing of x toward target over elapsed time (seconds).
    static void smooth(float* x, float target, float elapsedTime, float responseTime);
    static float lerp(float from, float to, float alpha) { return from * (1.0f - alpha) + to * alpha; }
};

}  // namespace kiln
