/*
 * Easing curves that map progress t, normally 0 to 1, to an eased value, with tweenTo choosing one
 * by its stored curve number. Each curve is a pure function of its arguments. Most in-out curves
 * set u = 2t, apply the in-shape to the first half and a mirrored out-shape to the second, and
 * scale each by one half. tweenTo supplies the elastic period and the custom curve's control
 * values from easingParam.
 */
#include "actions/TweenFunction.h"

#include <cmath>

namespace kiln {
namespace tweenfunc {

// The precision of each step below is deliberate: editor animations and eased
// actions rely on the exact single- or double-precision results.
namespace {

const float kPi = 3.14159265358979323846f;
const float kHalfPi = 1.57079632679489661923f;
const float kTwoPi = kPi * 2;
const float kBackOvershoot = 1.70158f;
// Back curves use overshoot s and s + 1: backEaseIn is t²((s + 1)t - s), which dips below 0 before
// reaching 2.70158 - 1.70158 = 1 at t 1.
const float kBackOvershootPlusOne = 2.70158f;
const float kBackInOutOvershoot = 2.5949094f;
const float kBackInOutOvershootPlusOne = 3.5949094f;
// Elastic period used when tweenTo gets no easingParam.
const float kElasticPeriod = 0.3f;

}  // namespace

float tweenTo(float t, TweenType type, float* easingParam) {
    // Switching on int lets any stored number, with or without an enumerator, reach the default
    // branch.
    switch (static_cast<int>(type)) {
    case CustomEase: return customEase(t, easingParam);
    case Linear: return linear(t);
    case SineEaseIn: return sineEaseIn(t);
    case SineEaseOut: return sineEaseOut(t);
    case SineEaseInOut: return sineEaseInOut(t);
    case QuadEaseIn: return quadraticIn(t);
    case QuadEaseOut: return quadraticOut(t);
    case QuadEaseInOut: return quadraticInOut(t);
    case CubicEaseIn: return cubicEaseIn(t);
    case CubicEaseOut: return cubicEaseOut(t);
    case CubicEaseInOut: return cubicEaseInOut(t);
    case QuartEaseIn: return quartEaseIn(t);
    case QuartEaseOut: return quartEaseOut(t);
    case QuartEaseInOut: return quartEaseInOut(t);
    case QuintEaseIn: return quintEaseIn(t);
    case QuintEaseOut: return quintEaseOut(t);
    case QuintEaseInOut: return quintEaseInOut(t);
    case ExpoEaseIn: return expoEaseIn(t);
    case ExpoEaseOut: return expoEaseOut(t);
    case ExpoEaseInOut: return expoEaseInOut(t);
    case CircEaseIn: return circEaseIn(t);
    case CircEaseOut: return circEaseOut(t);
    case CircEaseInOut: return circEaseInOut(t);
    case ElasticEaseIn: return elasticEaseIn(t, easingParam ? easingParam[0] : kElasticPeriod);
    case ElasticEaseOut: return elasticEaseOut(t, easingParam ? easingParam[0] : kElasticPeriod);
    case ElasticEaseInOut: return elasticEaseInOut(t, easingParam ? easingParam[0] : kElasticPeriod);
    case BackEaseIn: return backEaseIn(t);
    case BackEaseOut: return backEaseOut(t);
    case BackEaseInOut: return backEaseInOut(t);
    case BounceEaseIn: return bounceEaseIn(t);
    case BounceEaseOut: return bounceEaseOut(t);
    case BounceEaseInOut: return bounceEaseInOut(t);
    default: return sineEaseInOut(t);
    }
}

float linear(float t) { return t; }

float sineEaseIn(float t) { return -1 * std::cos(t * kHalfPi) + 1; }

float sineEaseOut(float t) { return std::sin(t * kHalfPi); }

float sineEaseInOut(float t) { return -0.5f * (std::cos(kPi * t) - 1); }

float quadraticIn(float t) { return t * t; }

// Equals 2t - t²: t 0.5 gives 0.75.
float quadraticOut(float t) { return -(t - 2) * t; }

float quadraticInOut(float t) {
    float u = t * 2;
    if (u < 1) {
        return 0.5f * u * u;
    }
    // Second half: u 1.5 gives -0.5(0.5 * -1.5 - 1) = 0.875.
    return -0.5f * ((u - 1) * (u - 3) - 1);
}

float cubicEaseIn(float t) { return t * t * t; }

float cubicEaseOut(float t) {
    t -= 1;
    return t * t * t + 1;
}

float cubicEaseInOut(float t) {
    float u = t * 2;
    if (u < 1) {
        return 0.5f * u * u * u;
    }
    u -= 2;
    return 0.5f * (u * u * u + 2);
}

float quartEaseIn(float t) { return t * t * t * t; }

float quartEaseOut(float t) {
    t -= 1;
    return -(t * t * t * t - 1);
}

float quartEaseInOut(float t) {
    float u = t * 2;
    if (u < 1) {
        return 0.5f * u * u * u * u;
    }
    u -= 2;
    return -0.5f * (u * u * u * u - 2);
}

float quintEaseIn(float t) { return t * t * t * t * t; }

float quintEaseOut(float t) {
    t -= 1;
    return t * t * t * t * t + 1;
}

float quintEaseInOut(float t) {
    float u = t * 2;
    if (u < 1) {
        return 0.5f * u * u * u * u * u;
    }
    u -= 2;
    return 0.5f * (u * u * u * u * u + 2);
}

// 2^(10(t - 1)) is about 0.00098 at t 0, so t 0 takes its own branch; at t 1 the result is 1 -
// 0.001 = 0.999.
float expoEaseIn(float t) { return t == 0 ? 0 : std::exp2(10 * (t - 1)) - 0.001f; }

float expoEaseOut(float t) { return t == 1 ? 1 : -std::exp2(-10 * t) + 1; }

float expoEaseInOut(float t) {
    float u = t * 2;
    if (u < 1) {
        return 0.5f * std::exp2(10 * (u - 1));
    }
    // Both halves give 0.5 where they meet at u 1.
    return 0.5f * (-std::exp2(-10 * (u - 1)) + 2);
}

float circEaseIn(float t) {
    float rest = 1 - t * t;
    // The root is taken in double and then narrowed; a |t| above 1 makes rest negative and the
    // result NaN.
    return static_cast<float>(-1 * (std::sqrt(static_cast<double>(rest)) - 1));
}

float circEaseOut(float t) {
    t -= 1;
    return std::sqrt(1 - t * t);
}

float circEaseInOut(float t) {
    float u = t * 2;
    if (u < 1) {
        float rest = 1 - u * u;
        return static_cast<float>(-0.5 * (std::sqrt(static_cast<double>(rest)) - 1));
    }
    u -= 2;
    float rest = 1 - u * u;
    return static_cast<float>(0.5 * (std::sqrt(static_cast<double>(rest)) + 1));
}

float elasticEaseIn(float t, float period) {
    // The endpoints are returned exactly.
    if (t == 0 || t == 1) {
        return t;
    }
    // The quarter-period shift makes the sine term sin(-pi/2) = -1 where the decay factor is 1, so
    // the formula itself also lands at 1 for t 1.
    float s = period / 4;
    t -= 1;
    return -std::pow(2.0f, 10 * t) * std::sin((t - s) * kTwoPi / period);
}

float elasticEaseOut(float t, float period) {
    if (t == 0 || t == 1) {
        return t;
    }
    float s = period / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * kTwoPi / period) + 1;
}

float elasticEaseInOut(float t, float period) {
    if (t == 0 || t == 1) {
        return t;
    }
    // A period of 0 would divide by zero in the sine argument.
    if (period == 0) {
        period = kElasticPeriod * 1.5f;
    }
    float s = period / 4;
    // u runs from -1 to 1; the negative half is the in-shape.
    float u = t * 2 - 1;
    if (u < 0) {
        return -0.5f * std::pow(2.0f, 10 * u) * std::sin((u - s) * kTwoPi / period);
    }
    return std::pow(2.0f, -10 * u) * std::sin((u - s) * kTwoPi / period) * 0.5f + 1;
}

float backEaseIn(float t) { return t * t * (kBackOvershootPlusOne * t - kBackOvershoot); }

float backEaseOut(float t) {
    t -= 1;
    return t * t * (kBackOvershootPlusOne * t + kBackOvershoot) + 1;
}

float backEaseInOut(float t) {
    float u = t * 2;
    if (u < 1) {
        return (u * u * (kBackInOutOvershootPlusOne * u - kBackInOutOvershoot)) / 2;
    }
    u -= 2;
    return (u * u * (kBackInOutOvershootPlusOne * u + kBackInOutOvershoot)) / 2 + 1;
}

float bounceTime(float t) {
    // The branch limits compare in double precision; the offsets are floats.
    if (t < 1 / 2.75) {
        // 2.75² is 7.5625, so the first arc reaches 1 at t 1/2.75.
        return 7.5625f * t * t;
    }
    if (t < 2 / 2.75) {
        t -= 1.5f / 2.75f;
        // Each later arc is a smaller bounce, peaking at 0.75, 0.9375 and 0.984375 at its centre.
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float bounceEaseIn(float t) { return 1 - bounceTime(1 - t); }

float bounceEaseOut(float t) { return bounceTime(t); }

float bounceEaseInOut(float t) {
    if (t < 0.5f) {
        t = t * 2;
        // The first half is bounceEaseIn on 2t, scaled into 0 to 0.5.
        return (1 - bounceTime(1 - t)) * 0.5f;
    }
    return bounceTime(t * 2 - 1) * 0.5f + 0.5f;
}

float customEase(float t, float* easingParam) {
    if (!easingParam) {
        return t;
    }
    float rest = 1 - t;
    // A cubic Bezier in t with y values e1, e3, e5 and e7; the x elements are never read. With y
    // 0, 0, 1, 1, t 0.5 gives 0.375 + 0.125 = 0.5.
    return rest * rest * rest * easingParam[1] + 3 * easingParam[3] * t * rest * rest +
           3 * easingParam[5] * t * t * rest + easingParam[7] * t * t * t;
}

float easeIn(float t, float rate) { return std::pow(t, rate); }

// Rate 2 at t 0.25 gives 0.25^(1/2) = 0.5, while easeIn gives 0.0625.
float easeOut(float t, float rate) { return std::pow(t, 1 / rate); }

float easeInOut(float t, float rate) {
    float u = t * 2;
    if (u < 1) {
        return 0.5f * std::pow(u, rate);
    }
    // The second half mirrors the first as 1 - 0.5(2 - u)^rate, so u 1 gives 0.5 from both
    // branches.
    return 1.0f - 0.5f * std::pow(2 - u, rate);
}

float bezieratFunction(float a, float b, float c, float d, float t) {
    // A cubic Bernstein blend of the four values a to d; t 0 gives a and t 1 gives d.
    return std::pow(1 - t, 3.0f) * a + 3 * t * (1 - t) * (1 - t) * b + 3 * t * t * (1 - t) * c +
           std::pow(t, 3.0f) * d;
}

}  // namespace tweenfunc
}  // namespace kiln
