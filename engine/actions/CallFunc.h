#pragma once

#include <functional>

#include "actions/Action.h"

namespace kiln {

// An instant action that calls a function when it runs: `step` applies
// `update(1)` at once and the action is done from the start.
class CallFunc : public Action {
public:
    static CallFunc* create(const std::function<void()>& func);

    bool initWithFunction(const std::function<void()>& func);
    // Keeps `object` (retained) as the callback owner.
    bool initWithTarget(Ref* object);

    virtual void execute();

    bool isDone() const override { return true; }
    void step(float dt) override;
    void update(float time) override;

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
