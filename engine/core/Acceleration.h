#pragma once

#include "core/Ref.h"

namespace kiln {

// One accelerometer sample, in units of gravity, with its time in seconds.
class Acceleration : public Ref {
public:
    Acceleration() = default;
    Acceleration(const Acceleration&) = default;
    Acceleration& operator=(const Acceleration&) = default;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

} // namespace kiln
