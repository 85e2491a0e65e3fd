/*
 * Feeds the inner action tweenfunc::expoEaseIn of each progress value. Clone keeps this class, but
 * reverse switches to EaseExponentialOut wrapping the inner action's reverse, so the declared
 * return type is ActionEase.
 */
#include "actions/EaseExponentialIn.h"

#include <new>

#include "actions/EaseExponentialOut.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseExponentialIn* EaseExponentialIn::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseExponentialIn(), action);
}

void EaseExponentialIn::update(float t) { _inner->update(tweenfunc::expoEaseIn(t)); }

EaseExponentialIn* EaseExponentialIn::clone() const { return create(_inner->clone()); }

ActionEase* EaseExponentialIn::reverse() const { return EaseExponentialOut::create(_inner->reverse()); }

}  // namespace kiln
