/*
 * Implements angle wrapping, clamped float-to-int conversion, playhead placement within a repeated
 * clip, and the conversion of transforms to matrices and into a parent's space. Float results
 * become integers only through truncToInt, so values from files stay defined; locatePlayhead keeps
 * its range sums in 64 bits.
 */
#include "editor-support/dragonbones/core/GeometryTypes.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace dragonBones {

float formatRadian(float radian) {
    // fmod keeps the dividend's sign, so one shift of 2π is enough: 4 becomes 4 − 2π ≈ −2.28 and
    // −4 becomes ≈ 2.28.
    float r = std::fmod(radian, kTwoPi);
    if (r > kPi) {
        r -= kTwoPi;
    }
    if (r < -kPi) {
        r += kTwoPi;
    }
    return r;
}

int32_t truncToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    // Inside the range the cast drops the fraction toward zero: 3.9 gives 3, −3.9 gives −3.
    return static_cast<int32_t>(value);
}

int32_t truncToInt(float value) { return truncToInt(static_cast<double>(value)); }

PlayheadPosition locatePlayhead(int position, int totalTime, int playTimes) {
    PlayheadPosition at;
    // A clip of no duration has nowhere to go: the divisions below would
    // turn NaN into integers. The sums and products are taken in 64 bits: a
    // file's duration may be any int, and negating or adding to an extreme
    // one overflows.
    const float total = static_cast<float>(totalTime);
    const int64_t total64 = totalTime;
    int64_t pos = position;
    if (playTimes != 0) {
        // For 1000 ms played twice the limit is 2000: position 1500 gives play 2 at 500 ms, −500
        // wraps to 1500 with the same result, and 2500 is clamped to 2000, completes and reports
        // play 2 at 1000 ms. Products past the int range stop at its ends.
        const int64_t limit = truncToInt(static_cast<double>(totalTime) * playTimes);
        if (pos >= limit) {
            at.complete = true;
            pos = limit;
        } else if (pos <= -limit) {
            at.complete = true;
            pos = -limit;
        }
        if (pos < 0) {
            pos += limit;
        }
        if (totalTime != 0) {
            at.playCount = truncToInt(std::ceil(static_cast<float>(pos) / total));
            const int64_t whole = truncToInt(std::floor(static_cast<float>(pos) / total));
            at.time = at.complete ? totalTime : truncToInt(static_cast<double>(pos - whole * total64));
        }
    } else if (totalTime != 0) {
        // Looped for ever: 2500 ms gives play 3 at 500 ms; −300 gives play 1 at 700 ms, since the
        // remainder keeps its sign and is moved up by one length.
        at.playCount = truncToInt(std::ceil(std::fabs(static_cast<float>(pos)) / total));
        int64_t time = pos % total64;
        if (time < 0) {
            time += total64;
        }
        at.time = truncToInt(static_cast<double>(time));
    }
    if (at.playCount == 0) {
        at.playCount = 1;
    }
    return at;
}

void Transform::toMatrix(Matrix& matrix, bool keepScale) const {
    matrix.a = std::cos(skewY);
    matrix.b = std::sin(skewY);
    matrix.c = -std::sin(skewX);
    matrix.d = std::cos(skewX);
    if (keepScale) {
        matrix.a *= scaleX;
        matrix.b *= scaleX;
        matrix.c *= scaleY;
        matrix.d *= scaleY;
    }
    matrix.tx = x;
    matrix.ty = y;
}

void Transform::transformWith(const Transform& parent) {
    Matrix m;
    parent.toMatrix(m, true);
    // Used as computed: a degenerate parent gives non-finite positions, as the
    // data asks for.
    float det = m.a * m.d - m.b * m.c;
    // For a parent at (10, 0) with scale 2 and no skew, det is 4 and the inverse maps (14, 0) to
    // (2, 0).
    float a = m.d / det;
    float b = -m.b / det;
    float c = -m.c / det;
    float d = m.a / det;
    float tx = (m.c * m.ty - m.d * m.tx) / det;
    float ty = (m.b * m.tx - m.a * m.ty) / det;
    float nx = a * x + c * y + tx;
    float ny = b * x + d * y + ty;
    x = nx;
    y = ny;
    skewX = formatRadian(skewX - parent.skewX);
    skewY = formatRadian(skewY - parent.skewY);
}

} // namespace dragonBones
