#pragma once

#include "actions/EaseRateAction.h"

namespace kiln {

// Eases its inner action by `tweenfunc::easeIn`.
class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(ActionInterval* action, float rate);

    void update(float t) override;
    EaseIn* clone() const override;
    // Null when the inner action has no reverse.
    EaseIn* reverse() const override;

protected:
    EaseIn() = default;
};

}  // namespace kiln
