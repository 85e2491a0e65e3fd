/*
 * Maps each progress value through tweenfunc::quintEaseIn before handing it to the inner action.
 * Clone and reverse both produce this same class, wrapping the inner action's clone or reverse.
 */
#include "actions/EaseQuinticActionIn.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuinticActionIn* EaseQuinticActionIn::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseQuinticActionIn(), action);
}

void EaseQuinticActionIn::update(float t) { _inner->update(tweenfunc::quintEaseIn(t)); }

EaseQuinticActionIn* EaseQuinticActionIn::clone() const { return create(_inner->clone()); }

EaseQuinticActionIn* EaseQuinticActionIn::reverse() const { return EaseQuinticActionIn::create(_inner->reverse()); }

}  // namespace kiln
