/*
 * Maps each progress value through tweenfunc::quintEaseOut before handing it to the inner action.
 * Clone and reverse both produce this same class, wrapping the inner action's clone or reverse.
 */
#include "actions/EaseQuinticActionOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuinticActionOut* EaseQuinticActionOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseQuinticActionOut(), action);
}

void EaseQuinticActionOut::update(float t) { _inner->update(tweenfunc::quintEaseOut(t)); }

EaseQuinticActionOut* EaseQuinticActionOut::clone() const { return create(_inner->clone()); }

EaseQuinticActionOut* EaseQuinticActionOut::reverse() const { return EaseQuinticActionOut::create(_inner->reverse()); }

}  // namespace kiln
