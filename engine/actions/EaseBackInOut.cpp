/*
 * Feeds the inner action a time remapped by backEaseInOut; reversing keeps this same easing class
 * and only reverses the inner action.
 */
#include "actions/EaseBackInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseBackInOut* EaseBackInOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseBackInOut(), action);
}

void EaseBackInOut::update(float t) { _inner->update(tweenfunc::backEaseInOut(t)); }

EaseBackInOut* EaseBackInOut::clone() const { return create(_inner->clone()); }

EaseBackInOut* EaseBackInOut::reverse() const { return EaseBackInOut::create(_inner->reverse()); }

}  // namespace kiln
