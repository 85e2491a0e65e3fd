#pragma once

#include "actions/FiniteTimeAction.h"

namespace kiln {

// A zero-length filler that does nothing; pads single-action containers.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    bool isDone() const override { return true; }
    void step(float dt) override {}
    void update(float time) override {}

protected:
    ExtraAction() = default;
};

}  // namespace kiln
