/*
 * Implements one control event's pair of target and handler. The constructor retains the target
 * only when asked: create asks and createForOwner does not. The destructor releases under the same
 * flag, and invoke calls the handler as a member of the target.
 */
#include "extensions/Invocation.h"

namespace kiln::extension {

Invocation::Invocation(Ref* target, Handler action, EventType controlEvent, bool retainTarget)
    : _action(action), _target(target), _controlEvent(controlEvent), _retainsTarget(retainTarget) {
    if (_retainsTarget) {
        KILN_SAFE_RETAIN(_target);
    }
}

Invocation::~Invocation() {
    if (_retainsTarget) {
        KILN_SAFE_RELEASE(_target);
    }
}

Invocation* Invocation::create(Ref* target, Handler action, EventType controlEvent) {
    auto* invocation = new Invocation(target, action, controlEvent, true);
    invocation->autorelease();
    return invocation;
}

Invocation* Invocation::createForOwner(Ref* owner, Handler action, EventType controlEvent) {
    auto* invocation = new Invocation(owner, action, controlEvent, false);
    invocation->autorelease();
    return invocation;
}

void Invocation::invoke(Ref* sender) {
    // Nothing is called when the target or the handler is null.
    if (_target && _action) {
        (_target->*_action)(sender, _controlEvent);
    }
}

} // namespace kiln::extension
