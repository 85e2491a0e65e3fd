#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::quartEaseOut`.
// Reverses to the same class over the inner action's reverse.
class EaseQuarticActionOut : public ActionEase {
public:
    static EaseQuarticActionOut* create(ActionInterval* action);

    void update(float t) override;
    EaseQuarticActionOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseQuarticActionOut* reverse() const override;

protected:
    EaseQuarticActionOut() = default;
};

}  // namespace kiln
