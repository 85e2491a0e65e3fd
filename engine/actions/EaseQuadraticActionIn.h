#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::quadraticIn`.
// Reverses to the same class over the inner action's reverse.
class EaseQuadraticActionIn : public ActionEase {
public:
    static EaseQuadraticActionIn* create(ActionInterval* action);

    void update(float t) override;
    EaseQuadraticActionIn* clone() const override;
    // Null when the inner action has no reverse.
    EaseQuadraticActionIn* reverse() const override;

protected:
    EaseQuadraticActionIn() = default;
};

}  // namespace kiln
