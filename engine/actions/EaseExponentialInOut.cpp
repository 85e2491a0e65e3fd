/*
 * Feeds the inner action tweenfunc::expoEaseInOut of each progress value. Unlike the In and Out
 * variants, reverse stays in this class, wrapping the inner action's reverse; clone wraps its
 * clone.
 */
#include "actions/EaseExponentialInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseExponentialInOut* EaseExponentialInOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseExponentialInOut(), action);
}

void EaseExponentialInOut::update(float t) { _inner->update(tweenfunc::expoEaseInOut(t)); }

EaseExponentialInOut* EaseExponentialInOut::clone() const { return create(_inner->clone()); }

EaseExponentialInOut* EaseExponentialInOut::reverse() const { return EaseExponentialInOut::create(_inner->reverse()); }

}  // namespace kiln
