#pragma once

#include "actions/EaseBounce.h"

namespace kiln {

// Eases its inner action by `tweenfunc::bounceEaseInOut`.
// Reverses to the same class over the inner action's reverse.
class EaseBounceInOut : public EaseBounce {
public:
    static EaseBounceInOut* create(ActionInterval* action);

    void update(float t) override;
    EaseBounceInOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseBounceInOut* reverse() const override;

protected:
    EaseBounceInOut() = default;
};

}  // namespace kiln
