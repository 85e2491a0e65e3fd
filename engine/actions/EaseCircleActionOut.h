#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::circEaseOut`.
// Reverses to the same class over the inner action's reverse.
class EaseCircleActionOut : public ActionEase {
public:
    static EaseCircleActionOut* create(ActionInterval* action);

    void update(float t) override;
    EaseCircleActionOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseCircleActionOut* reverse() const override;

protected:
    EaseCircleActionOut() = default;
};

}  // namespace kiln
