#pragma once

#include <vector>

#include "actions/ActionInterval.h"

namespace kiln {

// Restarts an inner interval action whenever it ends, carrying the overshoot
// into the next run. Never done; its own duration stays 0.
class RepeatForever : public ActionInterval {
public:
    // Null when action is null.
    static RepeatForever* create(ActionInterval* action);

    bool initWithAction(ActionInterval* action);

    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    RepeatForever* clone() const override;
    // Null when the inner action has no reverse.
    RepeatForever* reverse() const override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    RepeatForever() = default;
    ~RepeatForever() override;

    void appendParts(std::vector<Action*>& parts) const override;

    ActionInterval* _innerAction = nullptr;
};

}  // namespace kiln
