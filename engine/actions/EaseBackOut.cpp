/*
 * Feeds the inner action a time remapped by backEaseOut; reversal switches to the EaseBackIn curve
 * over the inner action's reverse, so both motion and easing run backwards.
 */
#include "actions/EaseBackOut.h"

#include <new>

#include "actions/EaseBackIn.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseBackOut* EaseBackOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseBackOut(), action);
}

void EaseBackOut::update(float t) { _inner->update(tweenfunc::backEaseOut(t)); }

EaseBackOut* EaseBackOut::clone() const { return create(_inner->clone()); }

ActionEase* EaseBackOut::reverse() const { return EaseBackIn::create(_inner->reverse()); }

}  // namespace kiln
