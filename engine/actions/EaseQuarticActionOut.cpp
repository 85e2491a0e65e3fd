/*
 * Maps each progress value through tweenfunc::quartEaseOut before handing it to the inner action.
 * Clone and reverse both produce this same class, wrapping the inner action's clone or reverse.
 */
#include "actions/EaseQuarticActionOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseQuarticActionOut* EaseQuarticActionOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseQuarticActionOut(), action);
}

void EaseQuarticActionOut::update(float t) { _inner->update(tweenfunc::quartEaseOut(t)); }

EaseQuarticActionOut* EaseQuarticActionOut::clone() const { return create(_inner->clone()); }

EaseQuarticActionOut* EaseQuarticActionOut::reverse() const { return EaseQuarticActionOut::create(_inner->reverse()); }

}  // namespace kiln
