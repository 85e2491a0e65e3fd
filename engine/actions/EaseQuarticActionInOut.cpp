/*
 * Maps each progress value through tweenfunc::quartEaseInOut before handing it to the inner
 * action. Clone and reverse both produce this same class, wrapping the inner action's clone or
 * reverse.
 */
#include "actions/EaseQuarticActionInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuarticActionInOut* EaseQuarticActionInOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseQuarticActionInOut(), action);
}

void EaseQuarticActionInOut::update(float t) { _inner->update(tweenfunc::quartEaseInOut(t)); }

EaseQuarticActionInOut* EaseQuarticActionInOut::clone() const { return create(_inner->clone()); }

EaseQuarticActionInOut* EaseQuarticActionInOut::reverse() const { return EaseQuarticActionInOut::create(_inner->reverse()); }

}  // namespace kiln
