#pragma once

#include "actions/EaseRateAction.h"

namespace kiln {

// Eases its inner action by `tweenfunc::easeInOut`.
class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(ActionInterval* action, float rate);

    void update(float t) override;
    EaseInOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseInOut* reverse() const override;

protected:
    EaseInOut() = default;
};

}  // namespace kiln
