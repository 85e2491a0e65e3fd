/*
 * Wrapper that forwards start and stop to a retained inner interval action and passes each frame's
 * delta to it multiplied by _speed; the wrapper is done when the inner action is done.
 */
#include "actions/Speed.h"

#include <new>

#include "actions/ActionInterval.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"

namespace kiln {

Speed* Speed::create(ActionInterval* inner, float speed) {
    if (!inner) {
        log("Speed::create: no inner action");
        return nullptr;
    }
    return createAutoreleased(new (std::nothrow) Speed(),
                              [&](Speed* action) { return action->initWithAction(inner, speed); });
}

Speed::~Speed() { KILN_SAFE_RELEASE(_innerAction); }

bool Speed::initWithAction(ActionInterval* inner, float speed) {
    if (!inner) {
        return false;
    }
    setInnerAction(inner);
    _speed = speed;
    return true;
}

void Speed::setInnerAction(ActionInterval* action) {
    // An equal pointer is a no-op; otherwise the new action is retained before the old one is
    // released, so a chain that holds one inside the other stays alive.
    if (action != _innerAction) {
        KILN_SAFE_RETAIN(action);
        KILN_SAFE_RELEASE(_innerAction);
        _innerAction = action;
    }
}

// The clone wraps a clone of the inner action, so two wrappers never share one inner action.
Speed* Speed::clone() const { return _innerAction ? create(_innerAction->clone(), _speed) : nullptr; }

Speed* Speed::reverse() const {
    ActionInterval* inner = _innerAction ? _innerAction->reverse() : nullptr;
    return inner ? create(inner, _speed) : nullptr;
}

// With no inner action the wrapper reports itself finished.
bool Speed::isDone() const { return !_innerAction || _innerAction->isDone(); }

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (_innerAction) {
        _innerAction->startWithTarget(target);
    }
}

void Speed::stop() {
    if (_innerAction) {
        _innerAction->stop();
    }
    Action::stop();
}

void Speed::appendParts(std::vector<Action*>& parts) const {
    if (_innerAction) {
        parts.push_back(_innerAction);
    }
}

void Speed::step(float dt) {
    if (_innerAction) {
        // Example: speed 2 turns a 16 ms frame into 32 ms for the inner action, which then
        // finishes in half the time; speed 0 passes zero time and freezes it.
        _innerAction->step(dt * _speed);
    }
}

}  // namespace kiln
