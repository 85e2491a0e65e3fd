#pragma once

#include "actions/FiniteTimeAction.h"

namespace kiln {

// An action that turns its elapsed time into a progress value from 0 to 1.
// The first step after a start always reports 0, whatever the delta.
class ActionInterval : public FiniteTimeAction {
public:
    float getElapsed() const { return _elapsed; }
    void setAmplitudeRate(float amp) {}
    float getAmplitudeRate() { return 0.0f; }

    // A duration of 0 is stored as FLT_EPSILON so the action still ends.
    bool initWithDuration(float d);

    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    ActionInterval() = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

}  // namespace kiln
