#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::quadraticInOut`.
// Reverses to the same class over the inner action's reverse.
class EaseQuadraticActionInOut : public ActionEase {
public:
    static EaseQuadraticActionInOut* create(ActionInterval* action);

    void update(float t) override;
    EaseQuadraticActionInOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseQuadraticActionInOut* reverse() const override;

protected:
    EaseQuadraticActionInOut() = default;
};

}  // namespace kiln
