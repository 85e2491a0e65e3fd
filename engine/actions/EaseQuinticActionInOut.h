#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::quintEaseInOut`.
// Reverses to the same class over the inner action's reverse.
class EaseQuinticActionInOut : public ActionEase {
public:
    static EaseQuinticActionInOut* create(ActionInterval* action);

    void update(float t) override;
    EaseQuinticActionInOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseQuinticActionInOut* reverse() const override;

protected:
    EaseQuinticActionInOut() = default;
};

}  // namespace kiln
