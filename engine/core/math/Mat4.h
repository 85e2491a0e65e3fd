#pragma once

#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"

namespace kiln {

class Quaternion;

// A 4x4 float matrix stored column-major: row r, column c at m[c * 4 + r],
// translation in m[12..14]. Products follow the column-vector convention, so
// A x B applies B first. The array goes to glUniformMatrix4fv untransposed.
class Mat4 {
public:
    float m[16];

    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Elements given row by row (mRC: row R, column C, from 1).
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
                   float m24, float m31, float m32, float m33, float m34, float m41, float m42,
                   float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44} {}
    explicit Mat4(const float* array) { set(array); }
    constexpr Mat4(const Mat4& other) = default;
    Mat4& operator=(const Mat4& other) = default;

    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                             float targetZ, float upX, float upY, float upZ, Mat4* dst);
    // Field of view in degrees. Leaves dst untouched when the half angle's
    // tangent is zero or undefined.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane,
                                  float zFarPlane, Mat4* dst);
    static void createOrthographic(float width, float height, float zNearPlane, float zFarPlane,
                                   Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNearPlane, float zFarPlane, Mat4* dst);
    static void createScale(const Vec3& scale, Mat4* dst);
    static void createScale(float xScale, float yScale, float zScale, Mat4* dst);
    static void createRotation(const Quaternion& quat, Mat4* dst);
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float xTranslation, float yTranslation, float zTranslation,
                                  Mat4* dst);

    void set(const float* array);
    void set(const Mat4& other) { *this = other; }
    void set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
             float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
        *this = Mat4(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
    }
    void setIdentity() { *this = Mat4(); }
    void setZero();
    bool isIdentity() const;

    float determinant() const;
    // Inverts in place; false (matrix untouched) when the determinant is near zero.
    bool inverse();
    // The inverse, or an unchanged copy when singular.
    Mat4 getInversed() const;
    void transpose();
    Mat4 getTransposed() const;
    void negate();
    Mat4 getNegated() const;

    // Splits an affine matrix; any pointer may be null.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const;
    void getScale(Vec3* scale) const;
    void getTranslation(Vec3* translation) const;
    void getUpVector(Vec3* dst) const;
    void getDownVector(Vec3* dst) const;
    void getLeftVector(Vec3* dst) const;
    void getRightVector(Vec3* dst) const;
    void getForwardVector(Vec3* dst) const;
    void getBackVector(Vec3* dst) const;

    void add(float scalar) { add(scalar, this); }
    void add(float scalar, Mat4* dst) const;
    void add(const Mat4& other);
    static void add(const Mat4& m1, const Mat4& m2, Mat4* dst);
    void subtract(const Mat4& other);
    static void subtract(const Mat4& m1, const Mat4& m2, Mat4* dst);
    void multiply(float scalar) { multiply(scalar, this); }
    void multiply(float scalar, Mat4* dst) const;
    static void multiply(const Mat4& m, float scalar, Mat4* dst);
    // this <- this x other
    void multiply(const Mat4& other);
    // dst <- m1 x m2; dst may be either operand.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);

    void rotate(const Quaternion& q);
    void rotate(const Quaternion& q, Mat4* dst) const;
    void rotate(const Vec3& axis, float angle);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);
    void scale(float value);
    void scale(float xScale, float yScale, float zScale);
    void scale(const Vec3& s);
    void translate(float x, float y, float z);
    void translate(const Vec3& t);

    // dst = first three components of this x (x, y, z, w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    // Directions: translation is ignored (w = 0).
    void transformVector(Vec3* vector) const;
    void transformVector(const Vec3& vector, Vec3* dst) const;
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const;
    // Points: translation is applied (w = 1).
    void transformPoint(Vec3* point) const;
    void transformPoint(const Vec3& point, Vec3* dst) const;

    Mat4 operator+(const Mat4& other) const;
    Mat4 operator-(const Mat4& other) const;
    Mat4 operator-() const { return getNegated(); }
    Mat4 operator*(const Mat4& other) const;
    Mat4& operator*=(const Mat4& other) {
        multiply(other);
        return *this;
    }
    Mat4 operator*(float scalar) const;
    bool operator==(const Mat4& other) const;
    bool operator!=(const Mat4& other) const { return !(*this == other); }

    static const Mat4 ZERO;
    static const Mat4 IDENTITY;
};

// Matrix times column vector.
Vec4 operator*(const Mat4& m, const Vec4& v);

inline const Mat4 Mat4::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
inline const Mat4 Mat4::IDENTITY(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

}  // namespace kiln
