/*
 * Maps each progress value through tweenfunc::quartEaseIn before handing it to the inner action.
 * Clone and reverse both produce this same class, wrapping the inner action's clone or reverse.
 */
#include "actions/EaseQuarticActionIn.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuarticActionIn* EaseQuarticActionIn::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseQuarticActionIn(), action);
}

void EaseQuarticActionIn::update(float t) { _inner->update(tweenfunc::quartEaseIn(t)); }

EaseQuarticActionIn* EaseQuarticActionIn::clone() const { return create(_inner->clone()); }

EaseQuarticActionIn* EaseQuarticActionIn::reverse() const { return EaseQuarticActionIn::create(_inner->reverse()); }

}  // namespace kiln
