/*
 * Declares an interval action whose percentage range is set at creation and does not depend on the
 * timer's value at start.
 */
#pragma once

#include "actions/ActionInterval.h"

namespace kiln {

// Drives a ProgressTimer's percentage between two fixed values.
class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);

    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    ProgressFromTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ProgressFromTo() = default;

    float _to = 0.0f;
    float _from = 0.0f;
};

}  // namespace kiln
