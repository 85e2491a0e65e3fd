#pragma once

#include <cstdarg>
#include <vector>

#include "actions/ActionInterval.h"
#include "core/Vector.h"

namespace kiln {

// Runs two actions at the same time; the shorter one is padded with a delay
// so both see the same progress.
class Spawn : public ActionInterval {
public:
    // Null when either part is null.
    static Spawn* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // A null-terminated list; null for an empty list.
    static Spawn* create(FiniteTimeAction* action1, ...);
    static Spawn* createWithVariableList(FiniteTimeAction* action1, va_list args);
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);

    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    FiniteTimeAction* getFirstAction() const { return _one; }
    FiniteTimeAction* getSecondAction() const { return _two; }

    Spawn* clone() const override;
    // Null when a part has no reverse.
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn() = default;
    ~Spawn() override;

    void appendParts(std::vector<Action*>& parts) const override;

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

}  // namespace kiln
