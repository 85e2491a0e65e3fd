/*
 * Interval action that runs a retained inner action on a retained forced target instead of its own
 * target. Its duration is copied from the inner action at init. Start, update and stop are passed
 * on to the inner action, and start hands it the forced target.
 */
#include "actions/TargetedAction.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "scene/Node.h"

namespace kiln {

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    if (!target || !action) {
        log("TargetedAction::create: a target and an action are needed");
        return nullptr;
    }
    return createAutoreleased(new (std::nothrow) TargetedAction(), [&](TargetedAction* targeted) {
        return targeted->initWithTarget(target, action);
    });
}

TargetedAction::~TargetedAction() {
    KILN_SAFE_RELEASE(_forcedTarget);
    KILN_SAFE_RELEASE(_action);
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action) {
    if (!target || !action) {
        return false;
    }
    initWithDuration(action->getDuration());
    setForcedTarget(target);
    // Passing the current action again changes nothing; otherwise the new one is retained before
    // the old one is released.
    if (action != _action) {
        action->retain();
        KILN_SAFE_RELEASE(_action);
        _action = action;
    }
    return true;
}

void TargetedAction::setForcedTarget(Node* forcedTarget) {
    if (forcedTarget != _forcedTarget) {
        KILN_SAFE_RETAIN(forcedTarget);
        KILN_SAFE_RELEASE(_forcedTarget);
        _forcedTarget = forcedTarget;
    }
}

// The clone shares the same forced target but gets its own cloned inner action.
TargetedAction* TargetedAction::clone() const { return create(_forcedTarget, _action->clone()); }

TargetedAction* TargetedAction::reverse() const { return create(_forcedTarget, _action->reverse()); }

void TargetedAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The node passed in stays this action's own target, but the inner action only ever sees the
    // forced target.
    _action->startWithTarget(_forcedTarget);
}

void TargetedAction::stop() { _action->stop(); }

// Progress goes through unchanged, because the durations were matched at init.
void TargetedAction::update(float t) { _action->update(t); }

void TargetedAction::appendParts(std::vector<Action*>& parts) const { parts.push_back(_action); }

}  // namespace kiln
