#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::backEaseIn`.
class EaseBackIn : public ActionEase {
public:
    static EaseBackIn* create(ActionInterval* action);

    void update(float t) override;
    EaseBackIn* clone() const override;
    // Null when the inner action has no reverse.
    ActionEase* reverse() const override;

protected:
    EaseBackIn() = default;
};

}  // namespace kiln
