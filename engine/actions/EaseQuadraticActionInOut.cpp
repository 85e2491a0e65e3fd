/*
 * Passes the inner action tweenfunc::quadraticInOut of each progress value. Creation uses nothrow
 * new, so a failed allocation gives null rather than an exception; clone and reverse rebuild this
 * class over the inner action's copies.
 */
#include "actions/EaseQuadraticActionInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuadraticActionInOut* EaseQuadraticActionInOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseQuadraticActionInOut(), action);
}

void EaseQuadraticActionInOut::update(float t) { _inner->update(tweenfunc::quadraticInOut(t)); }

EaseQuadraticActionInOut* EaseQuadraticActionInOut::clone() const { return create(_inner->clone()); }

EaseQuadraticActionInOut* EaseQuadraticActionInOut::reverse() const { return EaseQuadraticActionInOut::create(_inner->reverse()); }

}  // namespace kiln
