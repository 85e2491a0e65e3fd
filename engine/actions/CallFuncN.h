#pragma once

#include <functional>

#include "actions/CallFunc.h"

namespace kiln {

// A call-function action whose function receives the node it runs on.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& func);

    bool initWithFunction(const std::function<void(Node*)>& func);
    void execute() override;
    CallFuncN* clone() const override;
    CallFuncN* reverse() const override { return clone(); }

protected:
    CallFuncN() = default;

    std::function<void(Node*)> _functionN;
};

} // namespace kiln
