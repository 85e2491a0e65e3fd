/*
 * Tests the 2D and 3D vector maths: normalisation with its zero and unit-length shortcuts, epsilon
 * comparison, rotation about a pivot, and the line intersection test with its out parameters. It
 * also covers per-component arithmetic, cross and dot products, and checks that the vector types
 * are bare float arrays. sameBits compares floats by their bytes, for checks that a result was
 * left exactly as it was rather than merely close.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"

using kiln::Vec2;
using kiln::Vec3;

namespace {

// memcmp tells 0.0f from -0.0f and matches identical NaNs, which == does not, so a match means
// identical bits.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

}  // namespace

TEST(Vec2Test, NormalizeFollowsTheUnitAndZeroRules) {
    struct Case {
        Vec2 in;
        Vec2 expected;
    } cases[] = {
        {Vec2(3, 4), Vec2(0.6f, 0.8f)},
        {Vec2(0, 0), Vec2(0, 0)},
        {Vec2(0, -5), Vec2(0, -1)},
        {Vec2(1e-38f, 0), Vec2(1e-38f, 0)},  // below the near-zero tolerance: untouched
    };
    // Each case also checks that getNormalized gives bit-identical results to normalize, so the
    // copying form follows the same zero and tolerance rules. For example, (3,4) has length 5 and
    // becomes (0.6,0.8).
    for (const Case& c : cases) {
        Vec2 v = c.in;
        v.normalize();
        EXPECT_NEAR(v.x, c.expected.x, 1e-6f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(v.y, c.expected.y, 1e-6f) << c.in.x << "," << c.in.y;
        const Vec2 copy = c.in.getNormalized();
        EXPECT_TRUE(sameBits(copy.x, v.x) && sameBits(copy.y, v.y));
    }
    // Squared length exactly 1: the bits stay as they were.
    Vec2 unit(0.6f, 0.8f);
    // This is guarded because 0.6f and 0.8f may not square to exactly 1 in float arithmetic; the
    // unchanged-bits rule can only be tested when they do.
    if (unit.x * unit.x + unit.y * unit.y == 1.0f) {
        const Vec2 before = unit;
        unit.normalize();
        EXPECT_TRUE(sameBits(unit.x, before.x) && sameBits(unit.y, before.y));
    }
    Vec2 exact(1.0f, 0.0f);
    exact.normalize();
    EXPECT_TRUE(sameBits(exact.x, 1.0f) && sameBits(exact.y, 0.0f));
}

TEST(Vec2Test, EqualsUsesTheFloatEpsilonStrictly) {
    // This is FLT_EPSILON written out; equals needs each component difference to be strictly below
    // it, so a difference of exactly one epsilon is unequal.
    const float eps = 1.1920929e-7f;
    struct Case {
        Vec2 a;
        Vec2 b;
        bool equal;
    } cases[] = {
        {Vec2(0, 0), Vec2(1e-8f, 0), true},
        {Vec2(0, 0), Vec2(1e-6f, 0), false},
        {Vec2(0, 0), Vec2(eps, 0), false},  // exactly one epsilon apart
        {Vec2(0, 0), Vec2(0, eps), false},
        {Vec2(5, 5), Vec2(5, 5), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.x << "," << c.b.y;
    }
}

TEST(Vec2Test, RotateByAngleTurnsCounterClockwiseAboutThePivot) {
    const float halfPi = 1.5707963f;
    // A positive angle turns counter-clockwise: (1,0) turned a quarter turn about the origin lands
    // on (0,1).
    Vec2 r = Vec2(1, 0).rotateByAngle(Vec2(0, 0), halfPi);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
    // (2,1) is one unit right of the pivot (1,1); a negative quarter turn moves it to one unit
    // below the pivot, at (1,0).
    r = Vec2(2, 1).rotateByAngle(Vec2(1, 1), -halfPi);
    EXPECT_NEAR(r.x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.y, 0.0f, 1e-6f);
    const Vec2 v(7, 3);
    // rotateByAngle returns a new vector and leaves the const receiver unchanged.
    v.rotateByAngle(Vec2(1, 1), 2.0f);
    EXPECT_EQ(v, Vec2(7, 3));
}

TEST(Vec2Test, LineIntersectionReportsParametersOrRefuses) {
    struct Case {
        Vec2 A, B, P, Q;
        bool hit;
        float S, T;
    } cases[] = {
        {Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, 1), true, 0.5f, 0.5f},
        {Vec2(0, 0), Vec2(1, 0), Vec2(3, -1), Vec2(3, 1), true, 3.0f, 0.5f},  // beyond the segment
        {Vec2(0, 0), Vec2(0, 0), Vec2(1, -1), Vec2(1, 1), false, 0, 0},     // A equals B
        {Vec2(0, 0), Vec2(2, 0), Vec2(1, 1), Vec2(1, 1), false, 0, 0},      // P equals Q
        {Vec2(0, 0), Vec2(2, 0), Vec2(0, 1), Vec2(2, 1), false, 0, 0},      // parallel
        {Vec2(0, 0), Vec2(2, 0), Vec2(4, 0), Vec2(6, 0), false, 0, 0},      // collinear
    };
    // S is the parameter along AB and T the parameter along PQ, and neither is limited to 0..1, so
    // the second case gives S = 3 for a point past B. Degenerate, parallel and collinear inputs
    // return false without writing S or T. Null out pointers are accepted.
    for (const Case& c : cases) {
        float S = -42.0f;
        float T = -42.0f;
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.P, c.Q, &S, &T), c.hit);
        if (c.hit) {
            EXPECT_NEAR(S, c.S, 1e-6f);
            EXPECT_NEAR(T, c.T, 1e-6f);
        } else {
            EXPECT_EQ(S, -42.0f);
            EXPECT_EQ(T, -42.0f);
        }
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.P, c.Q, nullptr, nullptr), c.hit);
    }
}

TEST(Vec2Test, ArithmeticActsPerComponent) {
    Vec2 v(1, 2);
    v.add(Vec2(3, 4));
    EXPECT_EQ(v, Vec2(4, 6));
    v.subtract(Vec2(1, 1));
    EXPECT_EQ(v, Vec2(3, 5));
    v.scale(2);
    EXPECT_EQ(v, Vec2(6, 10));
    v.negate();
    EXPECT_EQ(v, Vec2(-6, -10));
    // Operators follow the usual precedence: (1,2) plus (6,8) minus (1,1) gives (6,9).
    EXPECT_EQ(Vec2(1, 2) + Vec2(3, 4) * 2.0f - Vec2(1, 1), Vec2(6, 9));
    EXPECT_FLOAT_EQ(Vec2(1, 2).dot(Vec2(3, 4)), 11.0f);
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5.0f);
    EXPECT_FLOAT_EQ(Vec2(0, 0).distance(Vec2(3, 4)), 5.0f);
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE, Vec2(0.5f, 0.5f));
    EXPECT_EQ(Vec2::ANCHOR_TOP_LEFT, Vec2(0, 1));
    // Each vector type is exactly its floats, so an array of vectors has the layout of a plain
    // float array.
    static_assert(sizeof(Vec2) == 2 * sizeof(float), "no padding or vtable");
    static_assert(sizeof(Vec3) == 3 * sizeof(float), "no padding or vtable");
    static_assert(sizeof(kiln::Vec4) == 4 * sizeof(float), "no padding or vtable");
}

TEST(Vec3Test, CrossAndNormalize) {
    struct Case {
        Vec3 a, b, expected;
    } cases[] = {
        {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},
        {Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(0, 0, -1)},
        {Vec3(2, 3, 4), Vec3(2, 3, 4), Vec3(0, 0, 0)},
        {Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(-3, 6, -3)},
    };
    // Swapping the operands flips the sign, and parallel vectors give zero. (1,2,3) cross (4,5,6)
    // is (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3, 6, -3).
    for (const Case& c : cases) {
        Vec3 dst;
        Vec3::cross(c.a, c.b, &dst);
        EXPECT_EQ(dst, c.expected);
        // The output may be an input.
        Vec3 inPlace = c.a;
        Vec3::cross(inPlace, c.b, &inPlace);
        EXPECT_EQ(inPlace, c.expected);
        Vec3 member = c.a;
        member.cross(c.b);
        EXPECT_EQ(member, c.expected);
    }
    Vec3 v(0, 3, 4);
    v.normalize();
    EXPECT_NEAR(v.y, 0.6f, 1e-6f);
    EXPECT_NEAR(v.z, 0.8f, 1e-6f);
    Vec3 zero;
    // Normalising a zero vector leaves it zero instead of dividing by a zero length.
    zero.normalize();
    EXPECT_EQ(zero, Vec3::ZERO);
    // 1*4 + 2*5 + 3*6 = 32.
    EXPECT_FLOAT_EQ(Vec3::dot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32.0f);
    Vec3 d;
    Vec3::subtract(Vec3(5, 5, 5), Vec3(1, 2, 3), &d);
    EXPECT_EQ(d, Vec3(4, 3, 2));
    const float arr[3] = {7, 8, 9};
    // set reads three floats from the array in x, y, z order.
    d.set(arr);
    EXPECT_EQ(d, Vec3(7, 8, 9));
}
