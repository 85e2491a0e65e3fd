/*
 * Feeds the inner action a time remapped by circEaseOut; reversing keeps this same easing class
 * and only reverses the inner action, so it does not become an ease-in.
 */
#include "actions/EaseCircleActionOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseCircleActionOut* EaseCircleActionOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseCircleActionOut(), action);
}

void EaseCircleActionOut::update(float t) { _inner->update(tweenfunc::circEaseOut(t)); }

EaseCircleActionOut* EaseCircleActionOut::clone() const { return create(_inner->clone()); }

EaseCircleActionOut* EaseCircleActionOut::reverse() const { return EaseCircleActionOut::create(_inner->reverse()); }

}  // namespace kiln
