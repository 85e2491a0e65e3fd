#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::quartEaseIn`.
// Reverses to the same class over the inner action's reverse.
class EaseQuarticActionIn : public ActionEase {
public:
    static EaseQuarticActionIn* create(ActionInterval* action);

    void update(float t) override;
    EaseQuarticActionIn* clone() const override;
    // Null when the inner action has no reverse.
    EaseQuarticActionIn* reverse() const override;

protected:
    EaseQuarticActionIn() = default;
};

}  // namespace kiln
