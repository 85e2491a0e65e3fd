#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::sineEaseInOut`.
// Reverses to the same class over the inner action's reverse.
class EaseSineInOut : public ActionEase {
public:
    static EaseSineInOut* create(ActionInterval* action);

    void update(float t) override;
    EaseSineInOut* clone() const override;
    // Null when the inner action has no reverse.
    EaseSineInOut* reverse() const override;

protected:
    EaseSineInOut() = default;
};

}  // namespace kiln
