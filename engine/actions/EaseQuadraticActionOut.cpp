/*
 * Passes the inner action tweenfunc::quadraticOut of each progress value. Creation uses nothrow
 * new, so a failed allocation gives null rather than an exception; clone and reverse rebuild this
 * class over the inner action's copies.
 */
#include "actions/EaseQuadraticActionOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuadraticActionOut* EaseQuadraticActionOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseQuadraticActionOut(), action);
}

void EaseQuadraticActionOut::update(float t) { _inner->update(tweenfunc::quadraticOut(t)); }

EaseQuadraticActionOut* EaseQuadraticActionOut::clone() const { return create(_inner->clone()); }

EaseQuadraticActionOut* EaseQuadraticActionOut::reverse() const { return EaseQuadraticActionOut::create(_inner->reverse()); }

}  // namespace kiln
