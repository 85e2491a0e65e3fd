/*
 * Variant of CallFunc whose stored function receives a node; execute hands it the action's current
 * _target, and clone carries both the owner and the function.
 */
#include "actions/CallFuncN.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func) {
    return createAutoreleased(new (std::nothrow) CallFuncN(),
                              [&](CallFuncN* action) { return action->initWithFunction(func); });
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& func) {
    _functionN = func;
    return true;
}

// Only _functionN is called here; a function set through the base initWithFunction is not called.
void CallFuncN::execute() {
    if (_functionN) {
        _functionN(_target);
    }
}

CallFuncN* CallFuncN::clone() const {
    auto* action = new (std::nothrow) CallFuncN();
    if (!action) {
        return nullptr;
    }
    action->initWithTarget(_selectorTarget);
    action->initWithFunction(_functionN);
    action->autorelease();
    return action;
}

} // namespace kiln
