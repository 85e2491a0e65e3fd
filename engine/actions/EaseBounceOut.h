#pragma once

#include "actions/EaseBounce.h"

namespace kiln {

// Eases its inner action by `tweenfunc::bounceEaseOut`.
class EaseBounceOut : public EaseBounce {
public:
    static EaseBounceOut* create(ActionInterval* action);

    void update(float t) override;
    EaseBounceOut* clone() const override;
    // Null when the inner action has no reverse.
    ActionEase* reverse() const override;

protected:
    EaseBounceOut() = default;
};

}  // namespace kiln
