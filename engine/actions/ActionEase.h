#pragma once

#include <new>
#include <type_traits>
#include <vector>

#include "actions/ActionInterval.h"
#include "core/CreateAutoreleased.h"

namespace kiln {

// Wraps an interval action and re-maps the progress it receives. The inner
// action is retained, started with this one and driven only through `update`.
class ActionEase : public ActionInterval {
public:
    // False for a null inner action. The duration is the inner action's, now.
    bool initWithAction(ActionInterval* action);

    virtual ActionInterval* getInnerAction();

    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    ActionEase() = default;
    ~ActionEase() override;

    void appendParts(std::vector<Action*>& parts) const override;

    ActionInterval* _inner = nullptr;
};

// One member of a family of eased actions that differ only in their curve
// (EaseBackIn, EaseSineOut, ...): `update` maps the progress through Curve,
// `clone` makes another Self and `reverse` a Reverse (Self's mirror, or Self)
// over the reversed inner action, null when that has no reverse. Each member
// is a class of its own, so that its name and run-time type are its own.
template <class Self, float (*Curve)(float), class Reverse = Self, class Base = ActionEase>
class EaseCurve : public Base {
public:
    static Self* create(ActionInterval* action) {
        return createAutoreleased(new (std::nothrow) Self(),
                                  [&](Self* ease) { return ease->initWithAction(action); });
    }

    void update(float t) override { this->_inner->update(Curve(t)); }
    EaseCurve* clone() const override { return Self::create(this->_inner->clone()); }
    // A mirror comes back as an ActionEase, the same curve as its own type.
    std::conditional_t<std::is_same_v<Reverse, Self>, EaseCurve, ActionEase>* reverse() const override {
        return Reverse::create(this->_inner->reverse());
    }

protected:
    EaseCurve() = default;
};

}  // namespace kiln
