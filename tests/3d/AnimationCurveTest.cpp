/*
 * Checks keyed curves with a fixed component count. Curves are evaluated by kind between, before
 * and after the keys, and four-component keys are slerped as quaternions. The key interval found
 * for a time is checked too, including keys out of order, where no read may leave the value range.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "3d/AnimationCurve.h"

namespace kiln {
namespace {

TEST(AnimationCurveTest, EvaluatesByKind) {
    const float times[] = {0, 1};
    // Two keys of three components each: (0, 0, 0) at time 0 and (10, 20, 30) at time 1.
    const float values[] = {0, 0, 0, 10, 20, 30};
    AnimationCurve<3>* curve = AnimationCurve<3>::create(times, values, 2);
    ASSERT_NE(curve, nullptr);
    curve->setEvaluateFun([](float time, float* dst) { dst[0] = dst[1] = dst[2] = time * 100; });
    struct Case {
        float time;
        EvaluateType kind;
        float x;
    };
    // Linear at 0.25 gives 2.5 on x. Nearest rounds 0.5 down to the first key and 0.51 up to the
    // second, and times outside the keys clamp to the end keys. The user function gives 0.3 times
    // 100 inside the keys but the end value at 5.
    const Case cases[] = {
        {0.25f, EvaluateType::LINEAR, 2.5f},   {0.5f, EvaluateType::NEAREST, 0},
        {0.51f, EvaluateType::NEAREST, 10},    {-1, EvaluateType::LINEAR, 0},
        {-1, EvaluateType::NEAREST, 0},        {2, EvaluateType::LINEAR, 10},
        {2, EvaluateType::NEAREST, 10},        {0.3f, EvaluateType::USER_FUNCTION, 30},
        {5, EvaluateType::USER_FUNCTION, 10},  // outside the keys: the end value
        {0.5f, EvaluateType::QUATERNION_SLERP, -7},  // nothing to slerp in 3 components
    };
    for (const Case& c : cases) {
        float out[3] = {-7, -7, -7};
        curve->evaluate(c.time, out, c.kind);
        EXPECT_NEAR(out[0], c.x, 1e-4) << c.time << " kind " << static_cast<int>(c.kind);
    }
    const float one[] = {4, 5, 6};
    // With a single key, every time returns that key's values.
    AnimationCurve<3>* single = AnimationCurve<3>::create(times, one, 1);
    for (float time : {-3.0f, 0.0f, 9.0f}) {
        float out[3];
        single->evaluate(time, out, EvaluateType::LINEAR);
        EXPECT_EQ(out[2], 6) << time;
    }
    // A key count of zero creates no curve.
    EXPECT_EQ(AnimationCurve<3>::create(times, values, 0), nullptr);
}

TEST(AnimationCurveTest, SlerpsQuaternions) {
    const float times[] = {0, 1};
    // Keys are stored x, y, z, w: the identity, then 180 degrees about z.
    const float values[] = {0, 0, 0, 1, 0, 0, 1, 0};
    AnimationCurve<4>* curve = AnimationCurve<4>::create(times, values, 2);
    float q[4] = {0, 0, 0, 0};
    curve->evaluate(0.5f, q, EvaluateType::QUATERNION_SLERP);
    // Half of 180 degrees about z.
    EXPECT_NEAR(q[2], std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(q[3], std::sqrt(0.5f), 1e-5);
}

TEST(AnimationCurveTest, FindsIntervalsWithoutLeavingTheKeys) {
    const float times[] = {0, 1, 2, 4};
    const float values[12] = {};
    AnimationCurve<3>* curve = AnimationCurve<3>::create(times, values, 4);
    struct Case {
        float time;
        int index;
    };
    // Each time maps to the interval that starts at or before it. The last key, 4, still maps to
    // interval 2, and times outside 0 to 4 give -1.
    const Case cases[] = {{0.5f, 0}, {1.5f, 1}, {3, 2}, {4, 2}, {-1, -1}, {5, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(curve->determineIndex(c.time), c.index) << c.time;
    }
    // Keys out of order give some interval or none, never a read outside.
    const float unordered[] = {0, 3, 1, 2, 0.5f, 4};
    const float ramp[18] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};
    AnimationCurve<3>* broken = AnimationCurve<3>::create(unordered, ramp, 6);
    for (float time = -0.5f; time < 4.5f; time += 0.125f) {
        float out[3] = {9, 9, 9};
        broken->evaluate(time, out, EvaluateType::LINEAR);
        // A 9 means the time fell in no interval and the output was left untouched.
        EXPECT_TRUE(out[0] == 9 || (out[0] >= 0 && out[0] <= 5)) << time;
    }
}

} // namespace
} // namespace kiln
