/*
 * Feeds the inner action a time remapped by bounceEaseIn; reversal switches to the EaseBounceOut
 * curve over the inner action's reverse, so motion and easing both run backwards.
 */
#include "actions/EaseBounceIn.h"

#include <new>

#include "actions/EaseBounceOut.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseBounceIn* EaseBounceIn::create(ActionInterval* action) {
    return autoreleasedIfInit(new (std::nothrow) EaseBounceIn(), action);
}

void EaseBounceIn::update(float t) { _inner->update(tweenfunc::bounceEaseIn(t)); }

EaseBounceIn* EaseBounceIn::clone() const { return create(_inner->clone()); }

ActionEase* EaseBounceIn::reverse() const { return EaseBounceOut::create(_inner->reverse()); }

}  // namespace kiln
