#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::circEaseIn`.
// Reverses to the same class over the inner action's reverse.
class EaseCircleActionIn : public ActionEase {
public:
    static EaseCircleActionIn* create(ActionInterval* action);

    void update(float t) override;
    EaseCircleActionIn* clone() const override;
    // Null when the inner action has no reverse.
    EaseCircleActionIn* reverse() const override;

protected:
    EaseCircleActionIn() = default;
};

}  // namespace kiln
