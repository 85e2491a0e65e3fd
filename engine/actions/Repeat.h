#pragma once

#include <vector>

#include "actions/ActionInterval.h"

namespace kiln {

// Runs an inner action a fixed number of times in a row.
class Repeat : public ActionInterval {
public:
    // Null when action is null.
    static Repeat* create(FiniteTimeAction* action, unsigned int times);

    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    FiniteTimeAction* getInnerAction() const { return _innerAction; }
    // Swaps the inner action; the duration and instant flag stay.
    void setInnerAction(FiniteTimeAction* action);

    Repeat* clone() const override;
    // Null when the inner action has no reverse.
    Repeat* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Repeat() = default;
    ~Repeat() override;

    void appendParts(std::vector<Action*>& parts) const override;

    unsigned int _times = 0;
    unsigned int _effectiveTimes = 0;
    unsigned int _total = 0;
    float _nextDt = 0.0f;
    bool _actionInstant = false;
    FiniteTimeAction* _innerAction = nullptr;
};

}  // namespace kiln
