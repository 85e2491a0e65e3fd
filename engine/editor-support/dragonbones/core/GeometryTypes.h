#pragma once

#include <cstdint>

// The plain geometry values of skeleton data and of the running armature.
namespace dragonBones {

// 2π and π as the single-precision values the angle arithmetic uses.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;

// An angle brought into [-π, π] (the float remainder of 2π keeps the sign).
float formatRadian(float radian);

class Point {
public:
    Point() = default;
    Point(float x, float y) : x(x), y(y) {}
    virtual ~Point() = default;

    float x = 0;
    float y = 0;
};

class Rectangle {
public:
    Rectangle() = default;
    Rectangle(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}
    virtual ~Rectangle() = default;

    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
class Matrix {
public:
    virtual ~Matrix() = default;

    float a = 0;
    float b = 0;
    float c = 0;
    float d = 0;
    float tx = 0;
    float ty = 0;
};

class Transform {
public:
    virtual ~Transform() = default;

    // The matrix of this transform; scales are applied only when keepScale.
    void toMatrix(Matrix& matrix, bool keepScale = false) const;
    // Re-expresses this transform (given in the parent's space) relative to
    // the parent: position through the parent's inverse matrix, skews as
    // differences; scales are kept.
    void transformWith(const Transform& parent);

    float x = 0;
    float y = 0;
    float skewX = 0;
    float skewY = 0;
    float scaleX = 1;
    float scaleY = 1;
};

class ColorTransform {
public:
    virtual ~ColorTransform() = default;

    float alphaMultiplier = 1;
    float redMultiplier = 1;
    float greenMultiplier = 1;
    float blueMultiplier = 1;
    int32_t alphaOffset = 0;
    int32_t redOffset = 0;
    int32_t greenOffset = 0;
    int32_t blueOffset = 0;
};

// A float turned into a 32-bit integer toward zero; NaN gives 0 and values
// past the range stop at its ends (a bad file must not reach undefined casts).
int32_t truncToInt(float value);
int32_t truncToInt(double value);

// Where a playhead `position` ms from the start stands in a clip of
// `totalTime` ms played `playTimes` times (0: for ever): whether the plays
// are over, which play it is in (from 1) and the time within that play.
struct PlayheadPosition {
    bool complete = false;
    int playCount = 1;
    int time = 0;
};
PlayheadPosition locatePlayhead(int position, int totalTime, int playTimes);

} // namespace dragonBones
