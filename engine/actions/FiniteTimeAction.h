#pragma once

#include "scene/Action.h"

namespace kiln {

// An action that lasts a known time, in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    // Stores the value as given, 0 included.
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

}  // namespace kiln
