/*
 * Defines Vec4::length, the one Vec4 member that needs std::sqrt.
 */
#include "core/math/Vec4.h"

#include <cmath>

namespace kiln {

float Vec4::length() const { return std::sqrt(x * x + y * y + z * z + w * w); }

}  // namespace kiln
