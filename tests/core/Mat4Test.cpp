/*
 * Tests Mat4 against independent arithmetic. Storage is column-major while the 16-argument
 * constructor takes rows. Products are checked against a plain triple loop, including when the
 * destination is one of the inputs. Inverse, determinant, the projection and look-at builders,
 * rotation builders, decomposition and vector transforms are each checked with worked values.
 * Random matrices come from fixed seeds, so any failure repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "core/math/KilnMath.h"

using kiln::Mat4;
using kiln::MathUtil;
using kiln::Quaternion;
using kiln::Vec3;
using kiln::Vec4;

namespace {

// Plain row-by-column product, independent of the 4-wide routine.
Mat4 naiveProduct(const Mat4& a, const Mat4& b) {
    // Element (row, c) sits at m[c * 4 + row]. Each sum runs along a's row and down b's column,
    // giving the column-major product.
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            }
            r.m[c * 4 + row] = sum;
        }
    }
    return r;
}

Mat4 randomMatrix(std::mt19937& rng) {
    std::uniform_real_distribution<float> dist(-3.0f, 3.0f);
    Mat4 m;
    for (float& v : m.m) {
        v = dist(rng);
    }
    return m;
}

void expectNear(const Mat4& a, const Mat4& b, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
    }
}

}  // namespace

TEST(Mat4Test, ConstructionAndLayout) {
    const Mat4 identity;
    for (int i = 0; i < 16; ++i) {
        // Only indices 0, 5, 10 and 15, the diagonal, satisfy i % 5 == 0.
        EXPECT_EQ(identity.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    }
    EXPECT_EQ(identity, Mat4::IDENTITY);
    const Mat4 rows(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(rows.m[0], 1);
    // Arguments are taken row by row, so the fifth argument lands in m[1] and the second in m[4].
    EXPECT_EQ(rows.m[1], 5);
    EXPECT_EQ(rows.m[2], 9);
    EXPECT_EQ(rows.m[3], 13);
    EXPECT_EQ(rows.m[4], 2);  // m12
    EXPECT_EQ(rows.m[12], 4);
    float array[16];
    for (int i = 0; i < 16; ++i) {
        array[i] = static_cast<float>(i);
    }
    EXPECT_EQ(std::memcmp(Mat4(array).m, array, sizeof(array)), 0);
    Mat4 t = rows;
    t.transpose();
    EXPECT_EQ(t.m[1], 2);
    EXPECT_EQ(t.m[4], 5);
    static_assert(sizeof(Mat4) == 16 * sizeof(float), "handed to GL as is");
}

TEST(Mat4Test, ProductMatchesTheNaiveFormulaAndAllowsAliasing) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 20; ++trial) {
        const Mat4 a = randomMatrix(rng);
        const Mat4 b = randomMatrix(rng);
        const Mat4 expected = naiveProduct(a, b);
        Mat4 dst;
        Mat4::multiply(a, b, &dst);
        expectNear(dst, expected, 1e-4f);
        Mat4 left = a;
        // With dst aliasing the left operand, and below the right, the result must still equal the
        // product of the original inputs.
        Mat4::multiply(left, b, &left);
        expectNear(left, expected, 1e-4f);
        Mat4 right = b;
        Mat4::multiply(a, right, &right);
        expectNear(right, expected, 1e-4f);
        Mat4 member = a;
        member.multiply(b);
        expectNear(member, expected, 1e-4f);
        expectNear(a * b, expected, 1e-4f);
    }
    // Column-vector convention: M x T applies T first.
    Mat4 m;
    // Rz(90°)·T(1,0,0) first moves the origin to (1,0,0), then turns it to (0,1,0).
    Mat4::createRotationZ(1.5707963f, &m);
    m.translate(1, 0, 0);
    Vec3 p;
    m.transformVector(0, 0, 0, 1, &p);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
}

TEST(Mat4Test, InverseAndDeterminant) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 20; ++trial) {
        const Mat4 a = randomMatrix(rng);
        // Near-singular draws are skipped so the 1e-3 identity check is not swamped by rounding.
        if (std::fabs(a.determinant()) < 0.1f) {
            continue;
        }
        Mat4 inv = a;
        ASSERT_TRUE(inv.inverse());
        expectNear(a * inv, Mat4::IDENTITY, 1e-3f);
        // getInversed must match inverse exactly, with tolerance zero.
        expectNear(a.getInversed(), inv, 0.0f);
    }
    // Diagonal 2·3·4·1 gives 24, and swapping the first two rows gives -1. A unit-diagonal
    // upper-triangular matrix has determinant 1.
    struct Case {
        Mat4 m;
        float det;
    } cases[] = {
        {Mat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1), 24.0f},
        {Mat4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1.0f},
        {Mat4(1, 2, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1), 1.0f},
        {Mat4::ZERO, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.m.determinant(), c.det);
    }
    Mat4 zero = Mat4::ZERO;
    // A singular matrix is refused and left as it was, and getInversed of ZERO yields ZERO.
    EXPECT_FALSE(zero.inverse());
    EXPECT_EQ(zero, Mat4::ZERO);
    EXPECT_EQ(Mat4::ZERO.getInversed(), Mat4::ZERO);
    // A translation inverts to the opposite translation.
    Mat4 t;
    Mat4::createTranslation(3, -4, 5, &t);
    Mat4 expected;
    Mat4::createTranslation(-3, 4, -5, &expected);
    expectNear(t.getInversed(), expected, 1e-6f);
}

TEST(Mat4Test, ProjectionBuilders) {
    Mat4 p;
    Mat4::createPerspective(60, 1.5f, 0.5f, 1500, &p);
    // fov 60 gives m[5] = 1/tan(30°) ≈ 1.732, and m[0] = m[5] / 1.5 ≈ 1.1547. m[11] = -1 with
    // m[15] = 0 makes the output w the negated view z.
    EXPECT_NEAR(p.m[5], 1.7320508f, 1e-5f);
    EXPECT_NEAR(p.m[0], 1.1547005f, 1e-5f);
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_EQ(p.m[15], 0.0f);
    EXPECT_NEAR(p.m[10], -(1500 + 0.5f) / (1500 - 0.5f), 1e-6f);
    EXPECT_NEAR(p.m[14], -2 * 1500 * 0.5f / (1500 - 0.5f), 1e-5f);
    // Angles whose half has tangent 0 or none (0, 180, 360 degrees) leave the destination
    // untouched.
    for (float fov : {0.0f, 180.0f, 360.0f}) {
        Mat4 untouched(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
        const Mat4 before = untouched;
        Mat4::createPerspective(fov, 1.5f, 0.5f, 1500, &untouched);
        EXPECT_EQ(untouched, before) << fov;
    }

    Mat4 o;
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &o);
    // Width 960 and height 640 give scales of 2/960 and 2/640. Near -1024 and far 1024 give
    // -2/2048 = -1/1024 with a z offset of 0, and offsets of -1 send the left-bottom corner to -1.
    EXPECT_FLOAT_EQ(o.m[0], 2.0f / 960);
    EXPECT_FLOAT_EQ(o.m[5], 2.0f / 640);
    EXPECT_FLOAT_EQ(o.m[10], -1.0f / 1024);
    EXPECT_FLOAT_EQ(o.m[12], -1.0f);
    EXPECT_FLOAT_EQ(o.m[13], -1.0f);
    EXPECT_FLOAT_EQ(o.m[14], 0.0f);
    EXPECT_FLOAT_EQ(o.m[15], 1.0f);
    Vec3 corner;
    o.transformVector(960, 640, 0, 1, &corner);
    EXPECT_NEAR(corner.x, 1.0f, 1e-6f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-6f);
}

TEST(Mat4Test, LookAtMapsEyeToOriginAndTargetDownNegativeZ) {
    struct Case {
        Vec3 eye, target, up;
    } cases[] = {
        {Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0)},
        {Vec3(480, 320, 554.2f), Vec3(480, 320, 0), Vec3(0, 1, 0)},
        {Vec3(10, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 3)},
        {Vec3(1, 2, 3), Vec3(-4, 6, 0), Vec3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        Mat4 view;
        // In every case the eye maps to the origin and the target lies ahead at z = -distance. The
        // third case has its up vector along z and not of unit length.
        Mat4::createLookAt(c.eye, c.target, c.up, &view);
        Vec3 eye;
        view.transformVector(c.eye.x, c.eye.y, c.eye.z, 1, &eye);
        EXPECT_NEAR(eye.length(), 0.0f, 1e-3f);
        Vec3 target;
        view.transformVector(c.target.x, c.target.y, c.target.z, 1, &target);
        const float distance = (c.target - c.eye).length();
        EXPECT_NEAR(target.x, 0.0f, 1e-3f);
        EXPECT_NEAR(target.y, 0.0f, 1e-3f);
        EXPECT_NEAR(target.z, -distance, 1e-3f);
        EXPECT_EQ(view.m[3], 0.0f);
        EXPECT_EQ(view.m[15], 1.0f);
    }
    // An eye on +z looking at the origin with y up needs no rotation, so the view is just a shift
    // of -10 in z.
    Mat4 view;
    Mat4::createLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0, &view);
    Mat4 expected;
    Mat4::createTranslation(0, 0, -10, &expected);
    expectNear(view, expected, 1e-6f);
}

TEST(Mat4Test, RotationBuildersAgree) {
    const float angle = 0.7f;
    Mat4 fromQuat;
    Mat4::createRotation(Quaternion(Vec3(0, 0, 1), angle), &fromQuat);
    Mat4 fromZ;
    Mat4::createRotationZ(angle, &fromZ);
    expectNear(fromQuat, fromZ, 1e-6f);
    Mat4 rotated;
    rotated.rotateZ(angle);
    expectNear(rotated, fromZ, 1e-6f);

    Mat4 x;
    Mat4::createRotationX(angle, &x);
    // In column-major order m[6] is row 2 of column 1, so the positive sine sits below the
    // diagonal.
    EXPECT_FLOAT_EQ(x.m[5], std::cos(angle));
    EXPECT_FLOAT_EQ(x.m[6], std::sin(angle));
    EXPECT_FLOAT_EQ(x.m[9], -std::sin(angle));
    Mat4 y;
    Mat4::createRotationY(angle, &y);
    EXPECT_FLOAT_EQ(y.m[2], -std::sin(angle));
    EXPECT_FLOAT_EQ(y.m[8], std::sin(angle));
    Mat4 axis;
    // The axis (0, 2, 0) has length 2, yet the result must equal createRotationY.
    Mat4::createRotation(Vec3(0, 2, 0), angle, &axis);
    expectNear(axis, y, 1e-6f);

    Mat4 s;
    s.scale(Vec3(2, 3, 4));
    EXPECT_EQ(s.m[0], 2);
    EXPECT_EQ(s.m[5], 3);
    EXPECT_EQ(s.m[10], 4);
}

TEST(Mat4Test, DecomposeRecoversTheParts) {
    const Vec3 scale(2, 3, 0.5f);
    const Quaternion rotation(Vec3(1, 2, 3), 0.9f);
    const Vec3 translation(10, -20, 30);
    Mat4 m;
    // Built as T·R·S, so decompose has to recover each factor separately.
    Mat4::createTranslation(translation, &m);
    m.rotate(rotation);
    m.scale(scale);

    Vec3 s, t;
    Quaternion r;
    ASSERT_TRUE(m.decompose(&s, &r, &t));
    EXPECT_NEAR(s.x, scale.x, 1e-5f);
    EXPECT_NEAR(s.y, scale.y, 1e-5f);
    EXPECT_NEAR(s.z, scale.z, 1e-5f);
    EXPECT_EQ(t, translation);
    // q and -q are the same rotation.
    const float sign = (r.w * rotation.w < 0) ? -1.0f : 1.0f;
    EXPECT_NEAR(r.x * sign, rotation.x, 1e-5f);
    EXPECT_NEAR(r.y * sign, rotation.y, 1e-5f);
    EXPECT_NEAR(r.z * sign, rotation.z, 1e-5f);
    EXPECT_NEAR(r.w * sign, rotation.w, 1e-5f);
    Quaternion viaGet;
    Quaternion::createFromRotationMatrix(m, &viaGet);
    // createFromRotationMatrix must agree exactly with the rotation decompose returned.
    EXPECT_EQ(viaGet, r);

    // Rotations of 180 degrees take the branches without a positive trace.
    for (const Vec3& axisVec : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)}) {
        Mat4 half;
        // A half turn has trace 1 + 2cos(π) = -1, so these cases reach the non-positive-trace
        // branches.
        Mat4::createRotation(axisVec, 3.14159265f, &half);
        Quaternion q;
        ASSERT_TRUE(half.getRotation(&q));
        EXPECT_NEAR(std::fabs(q.x), axisVec.x, 1e-3f);
        EXPECT_NEAR(std::fabs(q.y), axisVec.y, 1e-3f);
        EXPECT_NEAR(std::fabs(q.z), axisVec.z, 1e-3f);
    }

    // Mirror: the reflection shows as a negative z scale.
    Mat4 mirror;
    mirror.scale(Vec3(1, 1, -2));
    Vec3 ms;
    ASSERT_TRUE(mirror.decompose(&ms, nullptr, nullptr));
    EXPECT_FLOAT_EQ(ms.z, -2.0f);

    // A zero column: translation and scale are written, rotation is refused.
    Mat4 degenerate = Mat4::IDENTITY;
    degenerate.m[0] = degenerate.m[1] = degenerate.m[2] = 0;
    degenerate.m[12] = 5;
    Vec3 ds(9, 9, 9), dt;
    Quaternion dr(1, 2, 3, 4);
    // With column 0 zeroed the x scale is 0, and no rotation can be formed. dr keeps (1, 2, 3, 4),
    // while ds and dt are still written.
    EXPECT_FALSE(degenerate.decompose(&ds, &dr, &dt));
    EXPECT_EQ(dt, Vec3(5, 0, 0));
    EXPECT_EQ(ds.x, 0.0f);
    EXPECT_EQ(dr, Quaternion(1, 2, 3, 4));
    // Without a rotation output the zero scale is no obstacle, so the call succeeds.
    EXPECT_TRUE(degenerate.decompose(&ds, nullptr, &dt));
    EXPECT_TRUE(degenerate.decompose(nullptr, nullptr, nullptr));
}

TEST(Mat4Test, TransformsOfVectors) {
    Mat4 m;
    // m = T(5,6,7)·S(2). A w = 0 input is only scaled, while a w = 1 input is scaled then shifted,
    // so (1,1,1) becomes (7,8,9).
    Mat4::createTranslation(5, 6, 7, &m);
    m.scale(2.0f);
    Vec3 direction(1, 1, 1);
    m.transformVector(&direction);
    EXPECT_EQ(direction, Vec3(2, 2, 2));
    Vec3 point;
    m.transformVector(1, 1, 1, 1, &point);
    EXPECT_EQ(point, Vec3(7, 8, 9));
    Vec3 p2(1, 1, 1);
    m.transformPoint(&p2);
    EXPECT_EQ(p2, point);
    Vec4 v(1, 1, 1, 1);
    m.transformVector(&v);
    EXPECT_EQ(v, Vec4(7, 8, 9, 1));
    Vec4 dst;
    m.transformVector(Vec4(1, 0, 0, 0), &dst);
    EXPECT_EQ(dst, Vec4(2, 0, 0, 0));

    // The array routines may write over their input.
    float arr[4] = {1, 2, 3, 1};
    // (1,2,3,1) scaled by 2 and shifted gives (7,10,13,1), written back over arr.
    MathUtil::transformVec4(m.m, arr, arr);
    EXPECT_EQ(arr[0], 7);
    EXPECT_EQ(arr[1], 10);
    EXPECT_EQ(arr[2], 13);
    EXPECT_EQ(arr[3], 1);
    float scaled[16];
    MathUtil::multiplyMatrix(Mat4::IDENTITY.m, 3.0f, scaled);
    EXPECT_EQ(scaled[0], 3.0f);
    EXPECT_EQ(scaled[1], 0.0f);
}
