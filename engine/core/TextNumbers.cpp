/*
 * Wraps number reading with range handling. readInt clamps strtol's long result to the int range,
 * readDouble passes the text to utils::atof, and narrowToFloat turns finite values beyond FLT_MAX
 * into an infinity of the same sign.
 */
#include "core/TextNumbers.h"

#include "core/EngineUtils.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kiln {
namespace textnum {

int readInt(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

double readDouble(const char* text)
{
    return utils::atof(text);
}

float narrowToFloat(double d)
{
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) {
        return d > 0 ? HUGE_VALF : -HUGE_VALF;
    }
    return static_cast<float>(d);
}

} // namespace textnum
} // namespace kiln
