/*
 * Checks the float easing curves in tweenfunc against double-precision references, pins exact end
 * points and known values, and checks that the tweenTo dispatcher picks the right curve and
 * parameters. The first test samples every curve at the same ten points, including 0, 0.5 and 1,
 * where the piecewise and special-cased formulas switch branch. The second uses float equality
 * where a value is fixed by arithmetic. The third compares tweenTo bit for bit with direct calls
 * for each type number, for out-of-range numbers and for its parameter array.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "actions/TweenFunction.h"

namespace kiln {
namespace {

using namespace tweenfunc;

// Reference curves in double precision, written straight from the formulas.
double refBounce(double t) {
    // Each branch is a parabola 7.5625 * (t - c)^2 + k. At the first limit t = 1/2.75 the value is
    // 7.5625 / 7.5625 = 1, because 2.75 squared is 7.5625; the known-values test checks this
    // against bounceTime.
    if (t < 1 / 2.75) {
        return 7.5625 * t * t;
    }
    if (t < 2 / 2.75) {
        // Shifting t by the centre of this arc makes the branch return exactly its constant there:
        // at t = 1.5/2.75 the value is 0.75.
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

// Damped sine with period p. At t = p/4 the sine argument is 0, so the value is exactly 1 there,
// and the 2^(-10t) factor shrinks the swing toward t = 1. The case table special-cases t = 0 and t
// = 1 around it.
double refElasticOut(double t, double p) {
    return std::pow(2, -10 * t) * std::sin((t - p / 4) * 2 * M_PI / p) + 1;
}

TEST(TweenFunctionTest, CurvesFollowTheirFormulas) {
    struct Case {
        const char* name;
        std::function<float(float)> curve;
        std::function<double(double)> reference;
    };
    const Case cases[] = {
        {"sine in", sineEaseIn, [](double t) { return 1 - std::cos(t * M_PI / 2); }},
        {"sine out", sineEaseOut, [](double t) { return std::sin(t * M_PI / 2); }},
        {"sine in-out", sineEaseInOut, [](double t) { return -0.5 * (std::cos(M_PI * t) - 1); }},
        {"quad in", quadraticIn, [](double t) { return t * t; }},
        {"quad out", quadraticOut, [](double t) { return -(t - 2) * t; }},
        {"quad in-out", quadraticInOut,
         [](double t) { return t < 0.5 ? 2 * t * t : -0.5 * ((2 * t - 1) * (2 * t - 3) - 1); }},
        {"cubic in", cubicEaseIn, [](double t) { return t * t * t; }},
        {"cubic out", cubicEaseOut, [](double t) { return std::pow(t - 1, 3) + 1; }},
        {"cubic in-out", cubicEaseInOut,
         [](double t) { return t < 0.5 ? 4 * t * t * t : 0.5 * (std::pow(2 * t - 2, 3) + 2); }},
        {"quart in", quartEaseIn, [](double t) { return std::pow(t, 4); }},
        {"quart out", quartEaseOut, [](double t) { return -(std::pow(t - 1, 4) - 1); }},
        {"quart in-out", quartEaseInOut,
         [](double t) { return t < 0.5 ? 8 * std::pow(t, 4) : -0.5 * (std::pow(2 * t - 2, 4) - 2); }},
        {"quint in", quintEaseIn, [](double t) { return std::pow(t, 5); }},
        {"quint out", quintEaseOut, [](double t) { return std::pow(t - 1, 5) + 1; }},
        {"quint in-out", quintEaseInOut,
         [](double t) { return t < 0.5 ? 16 * std::pow(t, 5) : 0.5 * (std::pow(2 * t - 2, 5) + 2); }},
        {"expo in", expoEaseIn, [](double t) { return t == 0 ? 0 : std::pow(2, 10 * (t - 1)) - 0.001; }},
        {"expo out", expoEaseOut, [](double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); }},
        {"expo in-out", expoEaseInOut,
         [](double t) {
             // u doubles t, so each half of the in-out curve is an exponential over one unit. At t
             // = 0 this gives 0.5 * 2^-10 = 0.00048828125, not 0, which the known-values test
             // pins.
             double u = 2 * t;
             return u < 1 ? 0.5 * std::pow(2, 10 * (u - 1)) : 0.5 * (2 - std::pow(2, -10 * (u - 1)));
         }},
        {"circ in", circEaseIn, [](double t) { return -(std::sqrt(1 - t * t) - 1); }},
        {"circ out", circEaseOut, [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
        {"circ in-out", circEaseInOut,
         [](double t) {
             double u = 2 * t;
             return u < 1 ? -0.5 * (std::sqrt(1 - u * u) - 1) : 0.5 * (std::sqrt(1 - (u - 2) * (u - 2)) + 1);
         }},
        {"elastic out 0.3", [](float t) { return elasticEaseOut(t, 0.3f); },
         [](double t) { return t == 0 || t == 1 ? t : refElasticOut(t, 0.3); }},
        {"elastic in 0.3", [](float t) { return elasticEaseIn(t, 0.3f); },
         [](double t) {
             // 0.075 is p/4 for p = 0.3. Using t - 1 puts the undamped end of the swing at t = 1.
             return t == 0 || t == 1 ? t
                                     : -std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - 0.075) * 2 * M_PI / 0.3);
         }},
        {"back in", backEaseIn, [](double t) { return t * t * (2.70158 * t - 1.70158); }},
        {"back out", backEaseOut,
         [](double t) { return (t - 1) * (t - 1) * (2.70158 * (t - 1) + 1.70158) + 1; }},
        {"back in-out", backEaseInOut,
         [](double t) {
             double u = 2 * t;
             if (u < 1) {
                 return 0.5 * u * u * (3.5949095 * u - 2.5949095);
             }
             u -= 2;
             return 0.5 * u * u * (3.5949095 * u + 2.5949095) + 1;
         }},
        {"bounce in", bounceEaseIn, [](double t) { return 1 - refBounce(1 - t); }},
        {"bounce out", bounceEaseOut, refBounce},
        {"bounce in-out", bounceEaseInOut,
         [](double t) { return t < 0.5 ? 0.5 * (1 - refBounce(1 - 2 * t)) : 0.5 * refBounce(2 * t - 1) + 0.5; }},
        {"rate in 2.5", [](float t) { return easeIn(t, 2.5f); }, [](double t) { return std::pow(t, 2.5); }},
        {"rate out 2.5", [](float t) { return easeOut(t, 2.5f); }, [](double t) { return std::pow(t, 0.4); }},
        {"rate in-out 3", [](float t) { return easeInOut(t, 3); },
         [](double t) { return t < 0.5 ? 0.5 * std::pow(2 * t, 3) : 1 - 0.5 * std::pow(2 - 2 * t, 3); }},
    };
    // 0.5 lands on the branch switch of every in-out reference, where t < 0.5 is false. The
    // samples 0 and 1 reach the end-point special cases of the expo and elastic curves.
    const float samples[] = {0, 0.1f, 0.25f, 0.3f, 0.42f, 0.5f, 0.6f, 0.75f, 0.9f, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (float t : samples) {
            // The 2e-6 tolerance leaves room for single-precision rounding inside the curves. The
            // streamed t names the failing sample, and SCOPED_TRACE names the curve.
            EXPECT_NEAR(c.curve(t), c.reference(t), 2e-6) << "t = " << t;
        }
    }
}

TEST(TweenFunctionTest, ExactEndsAndKnownValues) {
    struct Case {
        const char* label;
        float value;
        float expected;
    };
    // EXPECT_FLOAT_EQ allows 4 ulps. Expo in at 1 is 2^0 - 0.001 = 0.999, and expo in-out at 1 is
    // 0.5 * (2 - 2^-10) = 0.99951171875, so neither expo in-out end is exactly 0 or 1.
    const Case cases[] = {
        {"expo in at 0", expoEaseIn(0), 0},
        {"expo in at 1 stops short", expoEaseIn(1), 0.999f},
        {"expo out at 0", expoEaseOut(0), 0},
        {"expo out at 1", expoEaseOut(1), 1},
        {"expo in-out at 0", expoEaseInOut(0), 0.00048828125f},
        {"expo in-out at 1", expoEaseInOut(1), 0.99951171875f},
        {"elastic in at 0", elasticEaseIn(0, 0.7f), 0},
        {"elastic in at 1", elasticEaseIn(1, 0.7f), 1},
        {"elastic out at 0", elasticEaseOut(0, 0.1f), 0},
        {"elastic out at 1", elasticEaseOut(1, 0.1f), 1},
        {"elastic in-out at 0", elasticEaseInOut(0, 0), 0},
        {"elastic in-out at 1", elasticEaseInOut(1, 0), 1},
        {"bounce at its first limit", bounceTime(1 / 2.75f), 1},
        {"quadratic in-out at the middle", quadraticInOut(0.5f), 0.5f},
        {"sine in-out at the middle", sineEaseInOut(0.5f), 0.5f},
        {"bezier 0 0 1 1 at the middle", bezieratFunction(0, 0, 1, 1, 0.5f), 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FLOAT_EQ(c.value, c.expected);
    }
    for (float t : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f}) {
        // With rate 1, each rate curve is exactly the identity, so EXPECT_EQ is used instead of a
        // tolerance.
        EXPECT_EQ(easeIn(t, 1), t);
        EXPECT_EQ(easeOut(t, 1), t);
        EXPECT_EQ(easeInOut(t, 1), t);
    }
    // Back in dips to about -0.1 near 42 % and back out overshoots.
    EXPECT_NEAR(backEaseIn(0.42f), -0.1f, 0.01f);
    // At 0.42, back in gives 0.1764 * (2.70158 * 0.42 - 1.70158) = 0.1764 * -0.56692, about
    // -0.1000. At 0.6, back out gives 0.16 * (1.70158 - 1.08063) + 1, about 1.099.
    EXPECT_GT(backEaseOut(0.6f), 1.0f);
}

TEST(TweenFunctionTest, DispatcherMapsEveryTypeNumber) {
    // Indexed by type number: 31 entries for numbers 0 to 30. The elastic entries use period 0.3,
    // which is what tweenTo uses when the parameter pointer is null.
    const std::function<float(float)> byNumber[] = {
        linear,         sineEaseIn,     sineEaseOut,    sineEaseInOut,  quadraticIn,    quadraticOut,
        quadraticInOut, cubicEaseIn,    cubicEaseOut,   cubicEaseInOut, quartEaseIn,    quartEaseOut,
        quartEaseInOut, quintEaseIn,    quintEaseOut,   quintEaseInOut, expoEaseIn,     expoEaseOut,
        expoEaseInOut,  circEaseIn,     circEaseOut,    circEaseInOut,
        [](float t) { return elasticEaseIn(t, 0.3f); },
        [](float t) { return elasticEaseOut(t, 0.3f); },
        [](float t) { return elasticEaseInOut(t, 0.3f); },
        backEaseIn,     backEaseOut,    backEaseInOut,  bounceEaseIn,   bounceEaseOut,  bounceEaseInOut,
    };
    for (int type = 0; type <= 30; ++type) {
        SCOPED_TRACE(type);
        for (float t : {0.2f, 0.55f, 0.9f}) {
            // EXPECT_EQ on floats requires the dispatcher to run the same computation bit for bit,
            // not a reformulation of it.
            EXPECT_EQ(tweenTo(t, static_cast<TweenType>(type), nullptr), byNumber[type](t));
        }
    }
    EXPECT_EQ(tweenTo(0.3f, Linear, nullptr), 0.3f);
    // Numbers below 0 or above 30 fall back to sine in-out instead of failing.
    for (int outside : {-2, 31, 10000, -1000}) {
        EXPECT_EQ(tweenTo(0.3f, static_cast<TweenType>(outside), nullptr), sineEaseInOut(0.3f)) << outside;
    }
    EXPECT_FLOAT_EQ(tweenTo(0.5f, static_cast<TweenType>(31), nullptr), 0.5f);

    // Custom easing uses the y values only.
    float params[] = {9, 0, 9, 0.25f, 9, 0.75f, 9, 1};
    // The expected 0.5 matches the cubic Bernstein weights at 0.5 applied to the y values: 0.125*0
    // + 0.375*0.25 + 0.375*0.75 + 0.125*1 = 0.5, whatever the x slots hold.
    EXPECT_FLOAT_EQ(tweenTo(0.5f, CustomEase, params), 0.5f);
    // A null parameter array makes customEase return t unchanged.
    EXPECT_FLOAT_EQ(customEase(0.4f, nullptr), 0.4f);
    EXPECT_FLOAT_EQ(customEase(0.5f, params), 0.5f);

    // The elastic period comes from element 0; in-out replaces 0 by 0.45000002.
    float period[] = {0.5f};
    EXPECT_EQ(tweenTo(0.3f, ElasticEaseOut, period), elasticEaseOut(0.3f, 0.5f));
    float zero[] = {0};
    EXPECT_EQ(tweenTo(0.3f, ElasticEaseInOut, zero), elasticEaseInOut(0.3f, 0.45000002f));
    EXPECT_EQ(elasticEaseInOut(0.3f, 0), elasticEaseInOut(0.3f, 0.45000002f));
    // A null pointer gives period 0.3, as the table above shows, so the result differs from the
    // zero-period case.
    EXPECT_NE(tweenTo(0.3f, ElasticEaseInOut, nullptr), elasticEaseInOut(0.3f, 0.45000002f));
}

}  // namespace
}  // namespace kiln
