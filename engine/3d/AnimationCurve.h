/*
 * Stores the key times and flat component values of one animation channel and samples them at a
 * given time. create copies the keys. evaluate returns the first or last key's values outside the
 * key range; inside, it uses determineIndex's binary search to find the surrounding interval and
 * blends its two keys by the chosen rule. Each key's values sit at index key * componentSize in
 * one flat array.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "core/Ref.h"
#include "core/math/Quaternion.h"

namespace kiln {

// The rule evaluate uses between two keys. QUATERNION_SLERP acts only on 4-component curves, and
// USER_FUNCTION hands the time to the function set with setEvaluateFun.
enum class EvaluateType {
    LINEAR,
    NEAREST,
    QUATERNION_SLERP,
    USER_FUNCTION,
};

// Key frames of one animation channel (3 components for vectors, 4 for
// quaternions x, y, z, w) with their interpolation.
template <int componentSize>
class AnimationCurve : public Ref {
public:
    // Copies `count` ascending key times and their values; null for no key.
    static AnimationCurve* create(const float* keytime, const float* value, int count);

    // Writes componentSize floats for the time.
    void evaluate(float time, float* dst, EvaluateType type) const;
    void setEvaluateFun(std::function<void(float time, float* dst)> fun) { _evaluateFun = fun; }
    // Both read the ends of the key times, so they need at least one key, which create makes sure
    // of.
    float getStartTime() const { return _keytime.front(); }
    float getEndTime() const { return _keytime.back(); }
    int getCount() const { return static_cast<int>(_keytime.size()); }

    // The key interval [k[i], k[i+1]] holding the time; -1 when none does
    // (a time outside the keys, or keys that do not ascend).
    int determineIndex(float time) const;

protected:
    // Built only through create, which turns away empty input.
    AnimationCurve() = default;
    ~AnimationCurve() override = default;

    std::vector<float> _value;
    std::vector<float> _keytime;
    // Called by evaluate for USER_FUNCTION with the raw time and the destination; when it is
    // empty, dst is not written.
    std::function<void(float, float*)> _evaluateFun;
};

template <int componentSize>
AnimationCurve<componentSize>* AnimationCurve<componentSize>::create(const float* keytime,
                                                                    const float* value, int count) {
    // Null arrays or a count of zero or less give no curve at all.
    if (!keytime || !value || count <= 0) {
        return nullptr;
    }
    auto* curve = new (std::nothrow) AnimationCurve();
    if (!curve) {
        return nullptr;
    }
    curve->_keytime.assign(keytime, keytime + count);
    // count * componentSize floats are read: two quaternion keys take eight, so value must hold
    // that many.
    curve->_value.assign(value, value + static_cast<size_t>(count) * componentSize);
    curve->autorelease();
    return curve;
}

template <int componentSize>
int AnimationCurve<componentSize>::determineIndex(float time) const {
    int low = 0;
    // The intervals run from 0 to size - 2. For example, with keys {0, 1, 2, 3} and time 1.5, the
    // first probe mid = 1 finds 1 <= 1.5 <= 2 and returns 1.
    int high = static_cast<int>(_keytime.size()) - 2;  // the last interval starts here
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        if (_keytime[mid] <= time && time <= _keytime[mid + 1]) {
            return mid;
        }
        if (time < _keytime[mid]) {
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return -1;
}

template <int componentSize>
void AnimationCurve<componentSize>::evaluate(float time, float* dst, EvaluateType type) const {
    const int count = getCount();
    // A single key, or a time at or before the first key, gives the first key's values.
    if (count == 1 || time <= _keytime[0]) {
        std::memcpy(dst, _value.data(), sizeof(float) * componentSize);
        return;
    }
    // A time at or past the last key gives the last key's values.
    if (time >= _keytime[count - 1]) {
        std::memcpy(dst, &_value[static_cast<size_t>(count - 1) * componentSize],
                    sizeof(float) * componentSize);
        return;
    }
    const int index = determineIndex(time);
    // No interval was found, so dst is left as it was.
    if (index < 0) {
        return;
    }
    const float span = _keytime[index + 1] - _keytime[index];
    // The fraction through the interval: keys at 1 and 2 with time 1.5 give t = 0.5. Equal key
    // times give 0, which means the earlier key.
    const float t = span != 0.0f ? (time - _keytime[index]) / span : 0.0f;
    const float* from = &_value[static_cast<size_t>(index) * componentSize];
    const float* to = from + componentSize;
    switch (type) {
    case EvaluateType::LINEAR:
        for (int i = 0; i < componentSize; ++i) {
            dst[i] = from[i] + (to[i] - from[i]) * t;
        }
        break;
    case EvaluateType::NEAREST:
        // Exactly half way picks the earlier key; only t above 0.5 takes the later one.
        std::memcpy(dst, t > 0.5f ? to : from, sizeof(float) * componentSize);
        break;
    case EvaluateType::QUATERNION_SLERP:
        // Only quaternion curves have something to slerp; others are left alone.
        if (componentSize == 4) {
            Quaternion q;
            if (t >= 0.0f) {
                Quaternion::slerp(Quaternion(from), Quaternion(to), t, &q);
            } else {
                Quaternion::slerp(Quaternion(to), Quaternion(from), t, &q);
            }
            dst[0] = q.x;
            dst[1] = q.y;
            dst[2] = q.z;
            dst[3] = q.w;
        }
        break;
    case EvaluateType::USER_FUNCTION:
        if (_evaluateFun) {
            _evaluateFun(time, dst);
        }
        break;
    }
}

} // namespace kiln
