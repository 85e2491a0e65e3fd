#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::quintEaseOut`.
// Reverses to the same class over the inner action's reverse.
class EaseQuinticActionOut : public ActionEase {
public:
    static EaseQuinticActionOut* create(ActionInterval* action);

    void update(float t) override;
    EaseQuinticActionOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseQuinticActionOut* reverse() const override;

protected:
    EaseQuinticActionOut() = default;
};

}  // namespace kiln
