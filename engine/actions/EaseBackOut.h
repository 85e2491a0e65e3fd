#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::backEaseOut`.
class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* action);

    void update(float t) override;
    EaseBackOut* clone() const override;
    // Null when the inner action has no reverse.
    ActionEase* reverse() const override;

protected:
    EaseBackOut() = default;
};

}  // namespace kiln
