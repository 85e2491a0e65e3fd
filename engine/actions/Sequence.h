#pragma once

#include <cstdarg>
#include <vector>

#include "actions/ActionInterval.h"
#include "core/Vector.h"

namespace kiln {

// Runs two actions one after the other; longer lists nest to the left.
// Parts are started lazily, when the sequence first reaches them.
class Sequence : public ActionInterval {
public:
    // Null when either part is null.
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // A null-terminated list; null for an empty list.
    static Sequence* create(FiniteTimeAction* action1, ...);
    static Sequence* createWithVariableList(FiniteTimeAction* action1, va_list args);
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);

    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    FiniteTimeAction* getFirstAction() const { return _actions[0]; }
    FiniteTimeAction* getSecondAction() const { return _actions[1]; }

    Sequence* clone() const override;
    // Null when a part has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Sequence() = default;
    ~Sequence() override;

    void appendParts(std::vector<Action*>& parts) const override;

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    float _split = 0.0f;
    int _last = -1;
};

}  // namespace kiln
