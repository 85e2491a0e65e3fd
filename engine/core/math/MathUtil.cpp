/*
 * Implements the raw float-array routines that the vector and quaternion types call. A 4x4 matrix
 * is sixteen floats in column-major order, so row r, column c sits at index c*4+r. Vectors are
 * three or four consecutive floats. The matrix routines visit all sixteen elements, and the
 * transforms multiply the matrix by the vector taken as a column on the right.
 */
#include "core/math/MathUtil.h"

#include <cmath>

namespace kiln {

// The routines below load every input into locals first and store at the
// end, which is what makes in-place use (dst aliasing an input) safe.

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst) {
    float r[16];
    for (int i = 0; i < 16; ++i) {
        r[i] = m[i] * scalar;
    }
    for (int i = 0; i < 16; ++i) {
        dst[i] = r[i];
    }
}

// Both operands are copied before any writing, so m1, m2 and dst may all be the same array, as
// when a matrix is squared in place.
void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst) {
    float a[16];
    float b[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = m1[i];
        b[i] = m2[i];
    }
    float r[16];
    // Column j of the product is the left matrix's columns weighted by column j of the right.
    for (int j = 0; j < 4; ++j) {
        const float b0 = b[j * 4 + 0], b1 = b[j * 4 + 1], b2 = b[j * 4 + 2], b3 = b[j * 4 + 3];
        for (int row = 0; row < 4; ++row) {
            // For example, r[1] (row 1, column 0) is a[1]*b[0] + a[5]*b[1] + a[9]*b[2] +
            // a[13]*b[3].
            r[j * 4 + row] = a[row] * b0 + a[4 + row] * b1 + a[8 + row] * b2 + a[12 + row] * b3;
        }
    }
    for (int i = 0; i < 16; ++i) {
        dst[i] = r[i];
    }
}

// The scalar is added to each of the sixteen elements, including the bottom row and the
// translation column.
void MathUtil::addMatrix(const float* m, float scalar, float* dst) {
    for (int i = 0; i < 16; ++i) {
        dst[i] = m[i] + scalar;
    }
}

// This works element by element, so dst may be m1 or m2 without a scratch copy; subtractMatrix and
// negateMatrix work the same way.
void MathUtil::addMatrix(const float* m1, const float* m2, float* dst) {
    for (int i = 0; i < 16; ++i) {
        dst[i] = m1[i] + m2[i];
    }
}

void MathUtil::subtractMatrix(const float* m1, const float* m2, float* dst) {
    for (int i = 0; i < 16; ++i) {
        dst[i] = m1[i] - m2[i];
    }
}

void MathUtil::negateMatrix(const float* m, float* dst) {
    for (int i = 0; i < 16; ++i) {
        dst[i] = -m[i];
    }
}

void MathUtil::transposeMatrix(const float* m, float* dst) {
    float r[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            // Element (row, c) moves to (c, row). The scratch array keeps an in-place transpose
            // from reading values it has already swapped.
            r[row * 4 + c] = m[c * 4 + row];
        }
    }
    for (int i = 0; i < 16; ++i) {
        dst[i] = r[i];
    }
}

// Only three rows are computed, so dst needs room for just three floats, and the fourth row of m
// is never read.
void MathUtil::transformVec4(const float* m, float x, float y, float z, float w, float* dst) {
    const float r0 = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    const float r1 = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    const float r2 = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst[0] = r0;
    dst[1] = r1;
    dst[2] = r2;
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst) {
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    const float r0 = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    const float r1 = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    const float r2 = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    const float r3 = x * m[3] + y * m[7] + z * m[11] + w * m[15];
    dst[0] = r0;
    dst[1] = r1;
    dst[2] = r2;
    dst[3] = r3;
}

void MathUtil::crossVec3(const float* a, const float* b, float* dst) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

// With x = 0, target = 10, elapsed 0.1 and response 0.3, x becomes 2.5. A response time of zero
// jumps straight to target, and an elapsed time of zero or less leaves x unchanged.
void MathUtil::smooth(float* x, float target, float elapsedTime, float responseTime) {
    if (elapsedTime > 0.0f) {
        *x += (target - *x) * elapsedTime / (elapsedTime + responseTime);
    }
}

}  // namespace kiln
