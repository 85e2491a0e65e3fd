#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::cubicEaseInOut`.
// Reverses to the same class over the inner action's reverse.
class EaseCubicActionInOut : public ActionEase {
public:
    static EaseCubicActionInOut* create(ActionInterval* action);

    void update(float t) override;
    EaseCubicActionInOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseCubicActionInOut* reverse() const override;

protected:
    EaseCubicActionInOut() = default;
};

}  // namespace kiln
