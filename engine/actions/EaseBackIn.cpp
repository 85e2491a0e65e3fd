/*
 * Feeds the inner action a time remapped by backEaseIn; reversal switches to the EaseBackOut curve
 * over the inner action's reverse, so both motion and easing run backwards.
 */
#include "actions/EaseBackIn.h"

#include <new>

#include "actions/EaseBackOut.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseBackIn* EaseBackIn::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseBackIn(), action);
}

void EaseBackIn::update(float t) { _inner->update(tweenfunc::backEaseIn(t)); }

EaseBackIn* EaseBackIn::clone() const { return create(_inner->clone()); }

ActionEase* EaseBackIn::reverse() const { return EaseBackOut::create(_inner->reverse()); }

}  // namespace kiln
