#pragma once

#include "actions/FiniteTimeAction.h"

namespace kiln {

// An action that does its whole effect in one `update(1)`; done from the start.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }
    bool isDone() const override { return true; }
    void step(float dt) override { update(1.0f); }

protected:
    ActionInstant() = default;
};

}  // namespace kiln
