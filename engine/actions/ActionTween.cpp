/*
 * A tween from one value to another under a string key. Each update delivers the current value to
 * the target, but only when the target is an ActionTweenDelegate.
 */
#include "actions/ActionTween.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to) {
    return createAutoreleased(new (std::nothrow) ActionTween(), [&](ActionTween* action) {
        return action->initWithDuration(duration, key, from, to);
    });
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to) {
    ActionInterval::initWithDuration(duration);
    _key = key;
    _from = from;
    _to = to;
    return true;
}

ActionTween* ActionTween::clone() const { return create(_duration, _key, _from, _to); }

// Reversing swaps the start and end values and keeps the duration and key.
ActionTween* ActionTween::reverse() const { return create(_duration, _key, _to, _from); }

void ActionTween::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The delta is taken at start: going from 10 to 30 gives a delta of 20, so at t=0.25 the value
    // sent is 30-20·0.75=15.
    _delta = _to - _from;
}

void ActionTween::update(float t) {
    auto* delegate = dynamic_cast<ActionTweenDelegate*>(_target);
    if (delegate) {
        // Counted back from the end value so the last update lands on it exactly.
        delegate->updateTweenAction(_to - _delta * (1.0f - t), std::string(_key));
    }
}

}  // namespace kiln
