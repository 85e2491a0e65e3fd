#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::quadraticOut`.
// Reverses to the same class over the inner action's reverse.
class EaseQuadraticActionOut : public ActionEase {
public:
    static EaseQuadraticActionOut* create(ActionInterval* action);

    void update(float t) override;
    EaseQuadraticActionOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseQuadraticActionOut* reverse() const override;

protected:
    EaseQuadraticActionOut() = default;
};

}  // namespace kiln
