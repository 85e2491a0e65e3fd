#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::cubicEaseOut`.
// Reverses to the same class over the inner action's reverse.
class EaseCubicActionOut : public ActionEase {
public:
    static EaseCubicActionOut* create(ActionInterval* action);

    void update(float t) override;
    EaseCubicActionOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseCubicActionOut* reverse() const override;

protected:
    EaseCubicActionOut() = default;
};

}  // namespace kiln
