#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::backEaseInOut`.
// Reverses to the same class over the inner action's reverse.
class EaseBackInOut : public ActionEase {
public:
    static EaseBackInOut* create(ActionInterval* action);

    void update(float t) override;
    EaseBackInOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseBackInOut* reverse() const override;

protected:
    EaseBackInOut() = default;
};

}  // namespace kiln
