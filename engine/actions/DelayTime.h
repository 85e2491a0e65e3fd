#pragma once

#include "actions/ActionInterval.h"

namespace kiln {

// Waits for its duration and does nothing.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    void update(float t) override {}
    DelayTime* clone() const override;
    DelayTime* reverse() const override;

protected:
    DelayTime() = default;
};

}  // namespace kiln
