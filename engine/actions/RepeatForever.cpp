#include "actions/RepeatForever.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"

namespace kiln {

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        log("RepeatForever::create: no action to repeat");
        return nullptr;
    }
    return createAutoreleased(new (std::nothrow) RepeatForever(), [&](RepeatForever* repeat) {
        return repeat->initWithAction(action);
    });
}

RepeatForever::~RepeatForever() { KILN_SAFE_RELEASE(_innerAction); }

bool RepeatForever::initWithAction(ActionInterval* action) {
    if (!action) {
        return false;
    }
    setInnerAction(action);
    return true;
}

void RepeatForever::setInnerAction(ActionInterval* action) {
    if (action != _innerAction) {
        KILN_SAFE_RETAIN(action);
        KILN_SAFE_RELEASE(_innerAction);
        _innerAction = action;
    }
}

RepeatForever* RepeatForever::clone() const { return create(_innerAction->clone()); }

RepeatForever* RepeatForever::reverse() const { return create(_innerAction->reverse()); }

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::appendParts(std::vector<Action*>& parts) const { parts.push_back(_innerAction); }

// The inner action may stop this action (or start it anew): a run that has
// left after a call into it ends the step there, without a restart.
void RepeatForever::step(float dt) {
    const unsigned int run = _runSerial;
    _innerAction->step(dt);
    if (runLeft(run)) {
        return;
    }
    if (_innerAction->isDone()) {
        float duration = _innerAction->getDuration();
        float diff = _innerAction->getElapsed() - duration;
        if (diff > duration) {
            diff = std::fmod(diff, duration);
        }
        _innerAction->startWithTarget(_target);
        if (runLeft(run)) {
            return;
        }
        // The first tick reports 0; the overshoot then goes into the new run.
        _innerAction->step(0.0f);
        if (runLeft(run)) {
            return;
        }
        _innerAction->step(diff);
    }
}

}  // namespace kiln
