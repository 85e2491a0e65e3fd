#pragma once

#include "actions/ActionInterval.h"

namespace kiln {

// Drives a ProgressTimer's percentage from its value at start to a target.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);

    bool initWithDuration(float duration, float percent);

    ProgressTo* clone() const override;
    // An absolute action has no reverse: null.
    ProgressTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ProgressTo() = default;

    float _to = 0.0f;
    float _from = 0.0f;
};

}  // namespace kiln
