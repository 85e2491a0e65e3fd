/*
 * Maps each progress value through tweenfunc::quintEaseInOut before handing it to the inner
 * action. Clone and reverse both produce this same class, wrapping the inner action's clone or
 * reverse.
 */
#include "actions/EaseQuinticActionInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuinticActionInOut* EaseQuinticActionInOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseQuinticActionInOut(), action);
}

void EaseQuinticActionInOut::update(float t) { _inner->update(tweenfunc::quintEaseInOut(t)); }

EaseQuinticActionInOut* EaseQuinticActionInOut::clone() const { return create(_inner->clone()); }

EaseQuinticActionInOut* EaseQuinticActionInOut::reverse() const { return EaseQuinticActionInOut::create(_inner->reverse()); }

}  // namespace kiln
