/*
 * Feeds the inner action a time remapped by bounceEaseInOut; reversing keeps this same easing
 * class and only reverses the inner action, and clone clones the inner action.
 */
#include "actions/EaseBounceInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseBounceInOut(), action);
}

void EaseBounceInOut::update(float t) { _inner->update(tweenfunc::bounceEaseInOut(t)); }

EaseBounceInOut* EaseBounceInOut::clone() const { return create(_inner->clone()); }

EaseBounceInOut* EaseBounceInOut::reverse() const { return EaseBounceInOut::create(_inner->reverse()); }

}  // namespace kiln
