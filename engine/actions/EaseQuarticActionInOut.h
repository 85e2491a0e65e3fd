#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::quartEaseInOut`.
// Reverses to the same class over the inner action's reverse.
class EaseQuarticActionInOut : public ActionEase {
public:
    static EaseQuarticActionInOut* create(ActionInterval* action);

    void update(float t) override;
    EaseQuarticActionInOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseQuarticActionInOut* reverse() const override;

protected:
    EaseQuarticActionInOut() = default;
};

}  // namespace kiln
