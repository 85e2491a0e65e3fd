/*
 * Feeds the inner action a time remapped by bounceEaseOut; reversal switches to the EaseBounceIn
 * curve over the inner action's reverse, so motion and easing both run backwards.
 */
#include "actions/EaseBounceOut.h"

#include <new>

#include "actions/EaseBounceIn.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseBounceOut* EaseBounceOut::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseBounceOut(), action);
}

void EaseBounceOut::update(float t) { _inner->update(tweenfunc::bounceEaseOut(t)); }

EaseBounceOut* EaseBounceOut::clone() const { return create(_inner->clone()); }

ActionEase* EaseBounceOut::reverse() const { return EaseBounceIn::create(_inner->reverse()); }

}  // namespace kiln
