#pragma once

namespace kiln {
namespace tweenfunc {

// Easing curve numbers; editor animation data stores them, so the values are
// fixed. Out-of-range numbers ease as sine in-out.
enum TweenType {
    CustomEase = -1,
    Linear,
    SineEaseIn,
    SineEaseOut,
    SineEaseInOut,
    QuadEaseIn,
    QuadEaseOut,
    QuadEaseInOut,
    CubicEaseIn,
    CubicEaseOut,
    CubicEaseInOut,
    QuartEaseIn,
    QuartEaseOut,
    QuartEaseInOut,
    QuintEaseIn,
    QuintEaseOut,
    QuintEaseInOut,
    ExpoEaseIn,
    ExpoEaseOut,
    ExpoEaseInOut,
    CircEaseIn,
    CircEaseOut,
    CircEaseInOut,
    ElasticEaseIn,
    ElasticEaseOut,
    ElasticEaseInOut,
    BackEaseIn,
    BackEaseOut,
    BackEaseInOut,
    BounceEaseIn,
    BounceEaseOut,
    BounceEaseInOut,
    TWEEN_EASING_MAX = 10000
};

// Eases t by the curve `type`. `easingParam` (may be null) holds eight floats
// for the custom curve, or the period in element 0 for the elastic curves.
float tweenTo(float t, TweenType type, float* easingParam);

float linear(float t);

float sineEaseIn(float t);
float sineEaseOut(float t);
float sineEaseInOut(float t);

float quadraticIn(float t);
float quadraticOut(float t);
float quadraticInOut(float t);

float cubicEaseIn(float t);
float cubicEaseOut(float t);
float cubicEaseInOut(float t);

float quartEaseIn(float t);
float quartEaseOut(float t);
float quartEaseInOut(float t);

float quintEaseIn(float t);
float quintEaseOut(float t);
float quintEaseInOut(float t);

float expoEaseIn(float t);
float expoEaseOut(float t);
float expoEaseInOut(float t);

float circEaseIn(float t);
float circEaseOut(float t);
float circEaseInOut(float t);

float elasticEaseIn(float t, float period);
float elasticEaseOut(float t, float period);
// A period of 0 is replaced by 0.3 * 1.5.
float elasticEaseInOut(float t, float period);

float backEaseIn(float t);
float backEaseOut(float t);
float backEaseInOut(float t);

float bounceTime(float t);
float bounceEaseIn(float t);
float bounceEaseOut(float t);
float bounceEaseInOut(float t);

// A cubic Bezier over the y values (elements 1, 3, 5, 7) of four control points.
float customEase(float t, float* easingParam);

float easeIn(float t, float rate);
float easeOut(float t, float rate);
float easeInOut(float t, float rate);

float bezieratFunction(float a, float b, float c, float d, float t);

}  // namespace tweenfunc
}  // namespace kiln
