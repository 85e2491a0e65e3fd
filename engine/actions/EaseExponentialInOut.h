#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::expoEaseInOut`.
// Reverses to the same class over the inner action's reverse.
class EaseExponentialInOut : public ActionEase {
public:
    static EaseExponentialInOut* create(ActionInterval* action);

    void update(float t) override;
    EaseExponentialInOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseExponentialInOut* reverse() const override;

protected:
    EaseExponentialInOut() = default;
};

}  // namespace kiln
