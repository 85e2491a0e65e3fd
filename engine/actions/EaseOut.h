#pragma once

#include "actions/EaseRateAction.h"

namespace kiln {

// Eases its inner action by `tweenfunc::easeOut`.
class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* action, float rate);

    void update(float t) override;
    EaseOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseOut* reverse() const override;

protected:
    EaseOut() = default;
};

}  // namespace kiln
