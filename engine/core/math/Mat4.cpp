/*
 * Builds and operates on column-major 4x4 float matrices. The static create functions overwrite
 * dst, while the in-place rotate, scale and translate build such a matrix and post-multiply it, so
 * the newest transform acts on vectors first. determinant and inverse share the same twelve 2x2
 * minors. decompose reads translation and scale from the columns and turns the normalized basis
 * into a quaternion, and the rotation, scale and translation getters are thin calls into it.
 * Element-wise arithmetic, products and vector transforms work on the raw arrays through MathUtil.
 */
#include "core/math/Mat4.h"

#include <cmath>
#include <cstring>

#include "core/math/MathUtil.h"
#include "core/math/Quaternion.h"

namespace kiln {

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

// Builds a view matrix: zaxis points from target back to eye, so the camera looks down its -z. The
// three axes become the rows of the rotation part, and the translation is minus each axis dotted
// with eye. Example: eye (0,0,5), target at the origin and up +y give the identity rotation and
// m[14] = -5.
void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                        float targetZ, float upX, float upY, float upZ, Mat4* dst) {
    const Vec3 eye(eyeX, eyeY, eyeZ);
    Vec3 up(upX, upY, upZ);
    up.normalize();

    Vec3 zaxis;
    Vec3::subtract(eye, Vec3(targetX, targetY, targetZ), &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    // up x z gives the right axis; yaxis is then rebuilt from z and x so the three axes are
    // orthogonal even when up was not perpendicular to the view direction.
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* m = dst->m;
    m[0] = xaxis.x;
    m[1] = yaxis.x;
    m[2] = zaxis.x;
    m[3] = 0.0f;
    m[4] = xaxis.y;
    m[5] = yaxis.y;
    m[6] = zaxis.y;
    m[7] = 0.0f;
    m[8] = xaxis.z;
    m[9] = yaxis.z;
    m[10] = zaxis.z;
    m[11] = 0.0f;
    m[12] = -Vec3::dot(xaxis, eye);
    m[13] = -Vec3::dot(yaxis, eye);
    m[14] = -Vec3::dot(zaxis, eye);
    m[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                             Mat4* dst) {
    const float fn = 1.0f / (zFarPlane - zNearPlane);
    // Half the field of view, in radians; the projection uses its cotangent as factor.
    const float theta = fieldOfView * MATH_DEG_TO_RAD_FACTOR * 0.5f;
    // A half angle on a multiple of 90 degrees has no usable tangent.
    if (std::fabs(std::fmod(static_cast<double>(theta), M_PI_2)) < MATH_TOLERANCE) {
        // A field of view of 0 or 180 degrees lands here too.
        return;
    }
    const float divisor = std::tan(theta);
    const float factor = 1.0f / divisor;

    // Zeroing first leaves m[15] at 0, so the result's w comes only from -z through m[11].
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = (1.0f / aspectRatio) * factor;
    dst->m[5] = factor;
    // After the divide by w = -z, depth maps z = -near to -1 and z = -far to +1. Example: a
    // 90-degree field gives factor 1, and aspect 2 then gives m[0] = 0.5.
    dst->m[10] = (-(zFarPlane + zNearPlane)) * fn;
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFarPlane * zNearPlane * fn;
}

void Mat4::createOrthographic(float width, float height, float zNearPlane, float zFarPlane, Mat4* dst) {
    const float halfWidth = width / 2.0f;
    // Centres the box on the origin: width 800 spans x from -400 to 400.
    const float halfHeight = height / 2.0f;
    createOrthographicOffCenter(-halfWidth, halfWidth, -halfHeight, halfHeight, zNearPlane, zFarPlane,
                                dst);
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top,
                                       float zNearPlane, float zFarPlane, Mat4* dst) {
    std::memset(dst->m, 0, sizeof(dst->m));
    // Maps left..right onto -1..1: left 0, right 800 give m[0] = 0.0025 and m[12] = -1, so x = 800
    // lands on 1.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    // z = -near maps to -1 and z = -far to +1; the scale is negative because visible depth lies
    // along negative z.
    dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    dst->m[15] = 1.0f;
}

void Mat4::createScale(const Vec3& scale, Mat4* dst) { createScale(scale.x, scale.y, scale.z, dst); }

void Mat4::createScale(float xScale, float yScale, float zScale, Mat4* dst) {
    *dst = IDENTITY;
    // Starting from IDENTITY keeps every off-diagonal element zero and m[15] at 1.
    dst->m[0] = xScale;
    dst->m[5] = yScale;
    dst->m[10] = zScale;
}

void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    // Doubling the components once puts the formula's factor of 2 into each product below; the
    // formula is exact for a unit quaternion. Example: 90 degrees about z, q = (0, 0, 0.7071,
    // 0.7071), gives zz2 = wz2 = 1, so m[0] = 0, m[1] = 1 and m[4] = -1: x turns into y.
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    float* m = dst->m;
    m[0] = 1.0f - yy2 - zz2;
    m[1] = xy2 + wz2;
    m[2] = xz2 - wy2;
    m[3] = 0.0f;
    m[4] = xy2 - wz2;
    m[5] = 1.0f - xx2 - zz2;
    m[6] = yz2 + wx2;
    m[7] = 0.0f;
    m[8] = xz2 + wy2;
    m[9] = yz2 - wx2;
    m[10] = 1.0f - xx2 - yy2;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst) {
    // Rotates by angle radians about a normalized copy of the axis, so the axis length does not
    // scale the result; t = 1 - cos is the shared factor.
    Vec3 n(axis);
    n.normalize();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;

    float* m = dst->m;
    m[0] = c + t * n.x * n.x;
    m[1] = t * n.x * n.y + s * n.z;
    m[2] = t * n.x * n.z - s * n.y;
    m[3] = 0.0f;
    m[4] = t * n.x * n.y - s * n.z;
    m[5] = c + t * n.y * n.y;
    m[6] = t * n.y * n.z + s * n.x;
    m[7] = 0.0f;
    m[8] = t * n.x * n.z + s * n.y;
    m[9] = t * n.y * n.z - s * n.x;
    m[10] = c + t * n.z * n.z;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void Mat4::createRotationX(float angle, Mat4* dst) {
    *dst = IDENTITY;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Column 1 becomes (0, c, s): a positive angle turns +y toward +z, so 90 degrees maps y onto
    // z.
    dst->m[5] = c;
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

void Mat4::createRotationY(float angle, Mat4* dst) {
    *dst = IDENTITY;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    dst->m[0] = c;
    // Column 2 becomes (s, 0, c): a positive angle turns +z toward +x.
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

void Mat4::createRotationZ(float angle, Mat4* dst) {
    *dst = IDENTITY;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    dst->m[0] = c;
    // Column 0 becomes (c, s, 0): a positive angle turns +x toward +y.
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst) {
    createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[12] = xTranslation;
    dst->m[13] = yTranslation;
    dst->m[14] = zTranslation;
}

// array must hold 16 floats in this same column-major order.
void Mat4::set(const float* array) { std::memcpy(m, array, sizeof(m)); }

void Mat4::setZero() { std::memset(m, 0, sizeof(m)); }

// The comparison is exact, so a matrix off by rounding is not the identity.
bool Mat4::isIdentity() const { return *this == IDENTITY; }

float Mat4::determinant() const {
    // a0..a5 are the 2x2 minors of columns 0 and 1 and b0..b5 those of columns 2 and 3, each taken
    // over a pair of rows; Laplace expansion over complementary pairs gives the determinant.
    // Identity: a0 = b5 = 1 and the rest are 0, so the result is 1.
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];
    return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
}

bool Mat4::inverse() {
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];

    // The same minors feed the determinant and every cofactor below, so none is computed twice.
    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    if (std::fabs(det) <= MATH_FLOAT_SMALL) {
        return false;
    }

    // The adjugate: each element a cofactor built from the minors above.
    float adj[16];
    adj[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    adj[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    adj[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    adj[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;
    adj[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    adj[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    adj[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    adj[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;
    adj[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    adj[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    adj[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    adj[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;
    adj[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    adj[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    adj[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    adj[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;

    // Scaling the adjugate by 1/det yields the inverse; it is written straight into m because adj
    // already holds every value needed.
    MathUtil::multiplyMatrix(adj, 1.0f / det, m);
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 mat(*this);
    mat.inverse();
    return mat;
}

void Mat4::transpose() { MathUtil::transposeMatrix(m, m); }

Mat4 Mat4::getTransposed() const {
    Mat4 mat(*this);
    mat.transpose();
    return mat;
}

void Mat4::negate() { MathUtil::negateMatrix(m, m); }

Mat4 Mat4::getNegated() const {
    Mat4 mat(*this);
    mat.negate();
    return mat;
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    if (translation != nullptr) {
        // Translation is read straight from m[12..14], even when the rest cannot be split.
        translation->set(m[12], m[13], m[14]);
    }
    if (scale == nullptr && rotation == nullptr) {
        return true;
    }

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    // Each scale is the length of one basis column.
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A mirrored matrix carries its reflection in the z scale.
    if (determinant() < 0.0f) {
        scaleZ = -scaleZ;
    }
    if (scale != nullptr) {
        scale->set(scaleX, scaleY, scaleZ);
    }
    if (rotation == nullptr) {
        return true;
    }
    // A collapsed axis cannot be normalized, so the rotation fails; the scale already written
    // remains usable.
    if (scaleX < MATH_FLOAT_SMALL || scaleY < MATH_FLOAT_SMALL || std::fabs(scaleZ) < MATH_FLOAT_SMALL) {
        return false;
    }

    xaxis.scale(1.0f / scaleX);
    yaxis.scale(1.0f / scaleY);
    // Dividing by the signed scaleZ also flips a mirrored z column back, leaving a pure rotation.
    zaxis.scale(1.0f / scaleZ);

    // trace is 1 plus the diagonal sum, which equals 4w^2 for a rotation. Identity: trace 4, s =
    // 0.25, w = 1, x = y = z = 0.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > MATH_TOLERANCE) {
        const float s = static_cast<float>(0.5 / std::sqrt(static_cast<double>(trace)));
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        const float s = static_cast<float>(
            0.5 / std::sqrt(static_cast<double>(1.0f + xaxis.x - yaxis.y - zaxis.z)));
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = static_cast<float>(
            0.5 / std::sqrt(static_cast<double>(1.0f + yaxis.y - xaxis.x - zaxis.z)));
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = static_cast<float>(
            0.5 / std::sqrt(static_cast<double>(1.0f + zaxis.z - xaxis.x - yaxis.y)));
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

// False for a matrix with a collapsed axis.
bool Mat4::getRotation(Quaternion* rotation) const { return decompose(nullptr, rotation, nullptr); }

// A scale-only split always succeeds, so the result is dropped.
void Mat4::getScale(Vec3* scale) const { decompose(scale, nullptr, nullptr); }

void Mat4::getTranslation(Vec3* translation) const { decompose(nullptr, nullptr, translation); }

// The direction getters read basis columns: up is column 1, right is column 0, back is column 2,
// and forward is its negation, matching the -z view direction of createLookAt.
void Mat4::getUpVector(Vec3* dst) const { dst->set(m[4], m[5], m[6]); }

void Mat4::getDownVector(Vec3* dst) const { dst->set(-m[4], -m[5], -m[6]); }

void Mat4::getLeftVector(Vec3* dst) const { dst->set(-m[0], -m[1], -m[2]); }

void Mat4::getRightVector(Vec3* dst) const { dst->set(m[0], m[1], m[2]); }

void Mat4::getForwardVector(Vec3* dst) const { dst->set(-m[8], -m[9], -m[10]); }

void Mat4::getBackVector(Vec3* dst) const { dst->set(m[8], m[9], m[10]); }

void Mat4::add(float scalar, Mat4* dst) const { MathUtil::addMatrix(m, scalar, dst->m); }

void Mat4::add(const Mat4& other) { MathUtil::addMatrix(m, other.m, m); }

void Mat4::add(const Mat4& m1, const Mat4& m2, Mat4* dst) { MathUtil::addMatrix(m1.m, m2.m, dst->m); }

void Mat4::subtract(const Mat4& other) { MathUtil::subtractMatrix(m, other.m, m); }

void Mat4::subtract(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    MathUtil::subtractMatrix(m1.m, m2.m, dst->m);
}

void Mat4::multiply(float scalar, Mat4* dst) const { MathUtil::multiplyMatrix(m, scalar, dst->m); }

void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst) {
    MathUtil::multiplyMatrix(mat.m, scalar, dst->m);
}

// Post-multiplies: the new factor acts on vectors before the existing transform.
void Mat4::multiply(const Mat4& other) { MathUtil::multiplyMatrix(m, other.m, m); }

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
}

void Mat4::rotate(const Quaternion& q) { rotate(q, this); }

void Mat4::rotate(const Quaternion& q, Mat4* dst) const {
    Mat4 r;
    createRotation(q, &r);
    // rotate(q) passes this as dst, which the static multiply allows.
    multiply(*this, r, dst);
}

void Mat4::rotate(const Vec3& axis, float angle) {
    Mat4 r;
    createRotation(axis, angle, &r);
    // Like rotateX, scale and translate below, the new transform applies in local space. Example:
    // translate(5,0,0) then scale(2) maps (1,0,0) to (7,0,0).
    multiply(r);
}

void Mat4::rotateX(float angle) {
    Mat4 r;
    createRotationX(angle, &r);
    multiply(r);
}

void Mat4::rotateY(float angle) {
    Mat4 r;
    createRotationY(angle, &r);
    multiply(r);
}

void Mat4::rotateZ(float angle) {
    Mat4 r;
    createRotationZ(angle, &r);
    multiply(r);
}

void Mat4::scale(float value) { scale(value, value, value); }

void Mat4::scale(float xScale, float yScale, float zScale) {
    Mat4 s;
    createScale(xScale, yScale, zScale, &s);
    multiply(s);
}

void Mat4::scale(const Vec3& s) { scale(s.x, s.y, s.z); }

void Mat4::translate(float x, float y, float z) {
    Mat4 t;
    createTranslation(x, y, z, &t);
    multiply(t);
}

void Mat4::translate(const Vec3& t) { translate(t.x, t.y, t.z); }

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    // The result is not divided by its w, so a projection's perspective divide is left to the
    // caller.
    MathUtil::transformVec4(m, x, y, z, w, &dst->x);
}

void Mat4::transformVector(Vec3* vector) const { transformVector(vector->x, vector->y, vector->z, 0.0f, vector); }

void Mat4::transformVector(const Vec3& vector, Vec3* dst) const {
    transformVector(vector.x, vector.y, vector.z, 0.0f, dst);
}

void Mat4::transformVector(Vec4* vector) const { MathUtil::transformVec4(m, &vector->x, &vector->x); }

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const {
    MathUtil::transformVec4(m, &vector.x, &dst->x);
}

void Mat4::transformPoint(Vec3* point) const { transformVector(point->x, point->y, point->z, 1.0f, point); }

void Mat4::transformPoint(const Vec3& point, Vec3* dst) const {
    transformVector(point.x, point.y, point.z, 1.0f, dst);
}

Mat4 Mat4::operator+(const Mat4& other) const {
    Mat4 r;
    add(*this, other, &r);
    return r;
}

Mat4 Mat4::operator-(const Mat4& other) const {
    Mat4 r;
    subtract(*this, other, &r);
    return r;
}

Mat4 Mat4::operator*(const Mat4& other) const {
    Mat4 r;
    multiply(*this, other, &r);
    return r;
}

Mat4 Mat4::operator*(float scalar) const {
    Mat4 r;
    multiply(*this, scalar, &r);
    return r;
}

bool Mat4::operator==(const Mat4& other) const {
    for (int i = 0; i < 16; ++i) {
        // -0.0 equals 0.0, and a NaN element never matches.
        if (m[i] != other.m[i]) {
            return false;
        }
    }
    return true;
}

Vec4 operator*(const Mat4& m, const Vec4& v) {
    Vec4 r;
    m.transformVector(v, &r);
    return r;
}

}  // namespace kiln
