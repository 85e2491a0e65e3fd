#pragma once

#include <vector>

#include "actions/ActionInterval.h"

namespace kiln {

// Plays a copy of an action backwards.
class ReverseTime : public ActionInterval {
public:
    // Holds a clone of action; null when action is null.
    static ReverseTime* create(FiniteTimeAction* action);

    bool initWithAction(FiniteTimeAction* action);

    ReverseTime* clone() const override;
    // A clone of the inner action, not wrapped again; an inner action that is
    // not an interval one comes back as a one-part sequence.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    ReverseTime() = default;
    ~ReverseTime() override;

    void appendParts(std::vector<Action*>& parts) const override;

    FiniteTimeAction* _other = nullptr;
};

}  // namespace kiln
