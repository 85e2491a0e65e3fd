#pragma once

#include <functional>

#include "actions/CallFuncN.h"

namespace kiln {

// The call-function action whose callback is a script function: the function
// is the action's handler of kind CALL_FUNC_ACTION in the handler registry,
// and `_functionLua` is what runs it.
class LuaCallFunc : public CallFuncN {
public:
    using LuaFunction = std::function<void(void*, Node*)>;

    LuaCallFunc() = default;
    // Drops the script function even when the action never reached a script.
    ~LuaCallFunc() override;

    bool initWithFunction(const LuaFunction& func);
    void execute() override;
    // A copy calling the same script function through a handler id of its
    // own; null when this action holds no script function.
    LuaCallFunc* clone() const override;

protected:
    LuaFunction _functionLua;
};

} // namespace kiln
