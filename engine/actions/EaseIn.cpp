/*
 * Feeds the inner action tweenfunc::easeIn at the stored rate. Clone copies the rate, and reverse
 * keeps the class but inverts the rate, so rate 2 reverses with rate 0.5.
 */
#include "actions/EaseIn.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    return autoreleasedIfInit(new (std::nothrow) EaseIn(), action, rate);
}

void EaseIn::update(float t) { _inner->update(tweenfunc::easeIn(t, _rate)); }

EaseIn* EaseIn::clone() const { return create(_inner->clone(), _rate); }

EaseIn* EaseIn::reverse() const { return EaseIn::create(_inner->reverse(), 1 / _rate); }

}  // namespace kiln
