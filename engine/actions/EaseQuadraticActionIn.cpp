/*
 * Passes the inner action tweenfunc::quadraticIn of each progress value. Creation uses nothrow
 * new, so a failed allocation gives null rather than an exception; clone and reverse rebuild this
 * class over the inner action's copies.
 */
#include "actions/EaseQuadraticActionIn.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuadraticActionIn* EaseQuadraticActionIn::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseQuadraticActionIn(), action);
}

void EaseQuadraticActionIn::update(float t) { _inner->update(tweenfunc::quadraticIn(t)); }

EaseQuadraticActionIn* EaseQuadraticActionIn::clone() const { return create(_inner->clone()); }

EaseQuadraticActionIn* EaseQuadraticActionIn::reverse() const { return EaseQuadraticActionIn::create(_inner->reverse()); }

}  // namespace kiln
