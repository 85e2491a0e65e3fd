#pragma once

#include "actions/EaseBounce.h"

namespace kiln {

// Eases its inner action by `tweenfunc::bounceEaseIn`.
class EaseBounceIn : public EaseBounce {
public:
    static EaseBounceIn* create(ActionInterval* action);

    void update(float t) override;
    EaseBounceIn* clone() const override;
    // Null when the inner action has no reverse.
    ActionEase* reverse() const override;

protected:
    EaseBounceIn() = default;
};

}  // namespace kiln
