#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases its inner action by `tweenfunc::sineEaseOut`.
class EaseSineOut : public ActionEase {
public:
    static EaseSineOut* create(ActionInterval* action);

    void update(float t) override;
    EaseSineOut* clone() const override;
    // Null when the inner action has no reverse.
    ActionEase* reverse() const override;

protected:
    EaseSineOut() = default;
};

}  // namespace kiln
