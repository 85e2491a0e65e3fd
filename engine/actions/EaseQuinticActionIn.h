#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::quintEaseIn`.
// Reverses to the same class over the inner action's reverse.
class EaseQuinticActionIn : public ActionEase {
public:
    static EaseQuinticActionIn* create(ActionInterval* action);

    void update(float t) override;
    EaseQuinticActionIn* clone() const override;
    // Null when the inner action has no reverse.
    EaseQuinticActionIn* reverse() const override;

protected:
    EaseQuinticActionIn() = default;
};

}  // namespace kiln
