#pragma once

#include <climits>
#include <cmath>

namespace kilnstudio {

// Truncation toward zero of a float that file data produced: out-of-range
// values clamp and NaN gives 0, where a plain cast would be undefined.
inline int truncToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= double(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= double(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// a + b clamped to the int range.
inline int addClamped(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

// a - b clamped to the int range.
inline int subtractClamped(int a, int b) {
    const long long difference = static_cast<long long>(a) - b;
    return difference > INT_MAX ? INT_MAX : difference < INT_MIN ? INT_MIN : static_cast<int>(difference);
}

} // namespace kilnstudio
