/*
 * Feeds the inner action a time remapped by circEaseInOut; reversing keeps this same easing class
 * over the inner action's reverse, and clone wraps a clone of the inner action.
 */
#include "actions/EaseCircleActionInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseCircleActionInOut* EaseCircleActionInOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseCircleActionInOut(), action);
}

void EaseCircleActionInOut::update(float t) { _inner->update(tweenfunc::circEaseInOut(t)); }

EaseCircleActionInOut* EaseCircleActionInOut::clone() const { return create(_inner->clone()); }

EaseCircleActionInOut* EaseCircleActionInOut::reverse() const { return EaseCircleActionInOut::create(_inner->reverse()); }

}  // namespace kiln
