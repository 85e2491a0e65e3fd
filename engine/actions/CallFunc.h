#pragma once

#include <functional>

#include "actions/ActionInstant.h"

namespace kiln {

// An instant action that calls a function when it runs.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& func);

    bool initWithFunction(const std::function<void()>& func);
    // Keeps `object` (retained) as the callback owner.
    bool initWithTarget(Ref* object);

    void update(float time) override;
    // Calls the function when one is set.
    virtual void execute();

    // Carries both the callback owner and the function, so the copy calls
    // what the source calls.
    CallFunc* clone() const override;
    CallFunc* reverse() const override { return clone(); }

    Ref* getTargetCallback() const { return _selectorTarget; }
    void setTargetCallback(Ref* selectorTarget);

protected:
    CallFunc() = default;
    ~CallFunc() override;

    Ref* _selectorTarget = nullptr;
    std::function<void()> _function;
};

} // namespace kiln
