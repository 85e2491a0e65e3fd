#pragma once

#include "core/Acceleration.h"
#include "core/Event.h"

namespace kiln {

// Carries its own copy of one accelerometer sample.
class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acc);

    // The copy the listener hands to its callback.
    Acceleration* getAcceleration() { return &_acc; }
    const Acceleration& getAccelerationValue() const { return _acc; }

private:
    Acceleration _acc;
};

} // namespace kiln
