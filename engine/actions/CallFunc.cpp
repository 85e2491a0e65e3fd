/*
 * Wraps a no-argument function as an instant action whose update runs it; an optional Ref rides
 * along as the callback owner, held retained until it is replaced or the action is destroyed.
 */
#include "actions/CallFunc.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

CallFunc* CallFunc::create(const std::function<void()>& func) {
    return createAutoreleased(new (std::nothrow) CallFunc(),
                              [&](CallFunc* action) { return action->initWithFunction(func); });
}

CallFunc::~CallFunc() { KILN_SAFE_RELEASE(_selectorTarget); }

bool CallFunc::initWithFunction(const std::function<void()>& func) {
    _function = func;
    return true;
}

bool CallFunc::initWithTarget(Ref* object) {
    setTargetCallback(object);
    return true;
}

void CallFunc::setTargetCallback(Ref* selectorTarget) {
    // Equal pointers are skipped so the reference count stays balanced; otherwise the new owner
    // gains a reference and the old one loses its.
    if (selectorTarget != _selectorTarget) {
        KILN_SAFE_RETAIN(selectorTarget);
        KILN_SAFE_RELEASE(_selectorTarget);
        _selectorTarget = selectorTarget;
    }
}

void CallFunc::execute() {
    if (_function) {
        _function();
    }
}

void CallFunc::update(float) { execute(); }

CallFunc* CallFunc::clone() const {
    auto* action = new (std::nothrow) CallFunc();
    if (!action) {
        return nullptr;
    }
    // The copy retains the same owner object and copies the function.
    action->initWithTarget(_selectorTarget);
    action->initWithFunction(_function);
    action->autorelease();
    return action;
}

} // namespace kiln
