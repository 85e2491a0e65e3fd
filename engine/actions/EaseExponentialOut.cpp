/*
 * Feeds the inner action tweenfunc::expoEaseOut of each progress value. Clone keeps this class,
 * but reverse switches to EaseExponentialIn over the inner action's reverse, hence the ActionEase
 * return type of reverse.
 */
#include "actions/EaseExponentialOut.h"

#include <new>

#include "actions/EaseExponentialIn.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseExponentialOut* EaseExponentialOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseExponentialOut(), action);
}

void EaseExponentialOut::update(float t) { _inner->update(tweenfunc::expoEaseOut(t)); }

EaseExponentialOut* EaseExponentialOut::clone() const { return create(_inner->clone()); }

ActionEase* EaseExponentialOut::reverse() const { return EaseExponentialIn::create(_inner->reverse()); }

}  // namespace kiln
