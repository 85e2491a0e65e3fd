#pragma once

#include <vector>

#include "actions/ActionInterval.h"

namespace kiln {

// Runs an action on another node than the one it is listed under. The
// forced target is retained.
class TargetedAction : public ActionInterval {
public:
    // Null when target or action is null.
    static TargetedAction* create(Node* target, FiniteTimeAction* action);

    bool initWithTarget(Node* target, FiniteTimeAction* action);

    Node* getForcedTarget() const { return _forcedTarget; }
    void setForcedTarget(Node* forcedTarget);

    TargetedAction* clone() const override;
    // Null when the inner action has no reverse.
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    // Stops the inner action only; the own target stays set.
    void stop() override;
    void update(float t) override;

protected:
    TargetedAction() = default;
    ~TargetedAction() override;

    void appendParts(std::vector<Action*>& parts) const override;

    FiniteTimeAction* _action = nullptr;
    Node* _forcedTarget = nullptr;
};

}  // namespace kiln
