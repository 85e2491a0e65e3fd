#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::sineEaseIn`.
class EaseSineIn : public ActionEase {
public:
    static EaseSineIn* create(ActionInterval* action);

    void update(float t) override;
    EaseSineIn* clone() const override;
    // Null when the inner action has no reverse.
    ActionEase* reverse() const override;

protected:
    EaseSineIn() = default;
};

}  // namespace kiln
