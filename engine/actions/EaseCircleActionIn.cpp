/*
 * Feeds the inner action a time remapped by circEaseIn; unlike the back and bounce pairs,
 * reversing keeps this same easing class and only reverses the inner action.
 */
#include "actions/EaseCircleActionIn.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseCircleActionIn* EaseCircleActionIn::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseCircleActionIn(), action);
}

void EaseCircleActionIn::update(float t) { _inner->update(tweenfunc::circEaseIn(t)); }

EaseCircleActionIn* EaseCircleActionIn::clone() const { return create(_inner->clone()); }

EaseCircleActionIn* EaseCircleActionIn::reverse() const { return EaseCircleActionIn::create(_inner->reverse()); }

}  // namespace kiln
