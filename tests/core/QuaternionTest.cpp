/*
 * Tests Quaternion value rules. The default is the identity (0,0,0,1), isZero compares exactly,
 * and identity() hands back one shared object across threads. normalize leaves near-zero and unit
 * quaternions alone. slerp returns its ends bit for bit and takes the short arc, and products
 * compose rotations about a shared axis.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "core/math/Quaternion.h"

using kiln::Quaternion;
using kiln::Vec3;

namespace {

// Bitwise comparison, for results that must be the very input rather than a recomputed near-equal.
bool sameBits(const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof(Quaternion)) == 0; }

float length(const Quaternion& q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

}  // namespace

TEST(QuaternionTest, IdentityAndZero) {
    const Quaternion q;
    EXPECT_EQ(q, Quaternion(0, 0, 0, 1));
    EXPECT_FALSE(q.isZero());
    EXPECT_TRUE(Quaternion::ZERO.isZero());
    // isZero is exact: a component of 1e-30 is not zero.
    EXPECT_FALSE(Quaternion(0, 0, 1e-30f, 0).isZero());
    EXPECT_EQ(Quaternion::identity(), Quaternion(0, 0, 0, 1));

    // The shared identity is one object, built once even when first asked concurrently.
    std::vector<const Quaternion*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // Eight threads race on the first call, and each must get the same address.
        threads.emplace_back([&seen, i] { seen[i] = &Quaternion::identity(); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const Quaternion* p : seen) {
        EXPECT_EQ(p, &Quaternion::identity());
    }
    const float arr[4] = {1, 2, 3, 4};
    // The array is read in the order x, y, z, w.
    EXPECT_EQ(Quaternion(arr), Quaternion(1, 2, 3, 4));
}

TEST(QuaternionTest, NormalizeRules) {
    Quaternion q(0, 0, 3, 4);
    // (0,0,3,4) has length 5, giving (0,0,0.6,0.8).
    q.normalize();
    EXPECT_NEAR(q.z, 0.6f, 1e-6f);
    EXPECT_NEAR(q.w, 0.8f, 1e-6f);
    Quaternion tiny(1e-7f, 0, 0, 0);
    tiny.normalize();
    EXPECT_EQ(tiny, Quaternion(1e-7f, 0, 0, 0));  // length below 1e-6: unchanged
    Quaternion unit(0, 0, 0, 1);
    unit.normalize();
    // An already unit quaternion must come back bit for bit.
    EXPECT_TRUE(sameBits(unit, Quaternion(0, 0, 0, 1)));
}

TEST(QuaternionTest, SlerpEndsAndMidpoint) {
    const Quaternion a(0.1f, 0.2f, 0.3f, 0.927f);
    const Quaternion b(Vec3(0, 1, 0), 1.2f);
    Quaternion out;
    Quaternion::slerp(a, b, 0.0f, &out);
    // t = 0 and t = 1 yield the exact ends, and equal inputs yield that input for any t.
    EXPECT_TRUE(sameBits(out, a));
    Quaternion::slerp(a, b, 1.0f, &out);
    EXPECT_TRUE(sameBits(out, b));
    Quaternion::slerp(b, b, 0.3f, &out);
    EXPECT_TRUE(sameBits(out, b));

    const float quarter = 1.5707963f;
    const Quaternion z90(Vec3(0, 0, 1), quarter);
    // Halfway from the identity to 90° about z is 45° about z, still of unit length.
    Quaternion::slerp(Quaternion(), z90, 0.5f, &out);
    const Quaternion z45(Vec3(0, 0, 1), quarter / 2);
    EXPECT_NEAR(out.x, z45.x, 1e-3f);
    EXPECT_NEAR(out.y, z45.y, 1e-3f);
    EXPECT_NEAR(out.z, z45.z, 1e-3f);
    EXPECT_NEAR(out.w, z45.w, 1e-3f);
    EXPECT_NEAR(length(out), 1.0f, 1e-3f);

    // Interpolation takes the short way round for opposite hemispheres.
    const Quaternion negated(-z90.x, -z90.y, -z90.z, -z90.w);
    // negated is the same rotation as z90, so only magnitudes are compared.
    Quaternion::slerp(Quaternion(), negated, 0.5f, &out);
    EXPECT_NEAR(std::fabs(out.z), z45.z, 1e-3f);
    EXPECT_NEAR(std::fabs(out.w), z45.w, 1e-3f);
    for (float t : {0.1f, 0.25f, 0.75f, 0.9f}) {
        Quaternion::slerp(Quaternion(), z90, t, &out);
        EXPECT_NEAR(length(out), 1.0f, 2e-3f) << t;
        const Quaternion expected(Vec3(0, 0, 1), quarter * t);
        EXPECT_NEAR(out.z, expected.z, 2e-3f) << t;
    }
}

TEST(QuaternionTest, ProductAndInverse) {
    const Quaternion a(Vec3(0, 0, 1), 0.3f);
    const Quaternion b(Vec3(0, 0, 1), 0.5f);
    const Quaternion sum(Vec3(0, 0, 1), 0.8f);
    // Angles about one axis add: 0.3 + 0.5 = 0.8. Multiplying by a's inverse takes a back out,
    // leaving b.
    const Quaternion product = a * b;
    EXPECT_NEAR(product.z, sum.z, 1e-6f);
    EXPECT_NEAR(product.w, sum.w, 1e-6f);
    const Quaternion back = product * a.getInversed();
    EXPECT_NEAR(back.z, b.z, 1e-6f);
    Quaternion zero = Quaternion::ZERO;
    // ZERO has no inverse, and inverse() reports false.
    EXPECT_FALSE(zero.inverse());
    // 90° about z turns (1,0,0) into (0,1,0).
    const Vec3 rotated = Quaternion(Vec3(0, 0, 1), 1.5707963f) * Vec3(1, 0, 0);
    EXPECT_NEAR(rotated.x, 0.0f, 1e-6f);
    EXPECT_NEAR(rotated.y, 1.0f, 1e-6f);
    Vec3 axis;
    EXPECT_NEAR(sum.toAxisAngle(&axis), 0.8f, 1e-5f);
    EXPECT_NEAR(axis.z, 1.0f, 1e-6f);
}
