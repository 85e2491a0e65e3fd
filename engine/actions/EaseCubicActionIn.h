#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::cubicEaseIn`.
// Reverses to the same class over the inner action's reverse.
class EaseCubicActionIn : public ActionEase {
public:
    static EaseCubicActionIn* create(ActionInterval* action);

    void update(float t) override;
    EaseCubicActionIn* clone() const override;
    // Null when the inner action has no reverse.
    EaseCubicActionIn* reverse() const override;

protected:
    EaseCubicActionIn() = default;
};

}  // namespace kiln
