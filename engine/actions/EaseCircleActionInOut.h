#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::circEaseInOut`.
// Reverses to the same class over the inner action's reverse.
class EaseCircleActionInOut : public ActionEase {
public:
    static EaseCircleActionInOut* create(ActionInterval* action);

    void update(float t) override;
    EaseCircleActionInOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseCircleActionInOut* reverse() const override;

protected:
    EaseCircleActionInOut() = default;
};

}  // namespace kiln
