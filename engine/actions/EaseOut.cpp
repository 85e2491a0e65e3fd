/*
 * Feeds the inner action tweenfunc::easeOut at the stored rate. Clone copies the rate, and reverse
 * keeps the class but inverts the rate, so rate 4 reverses with rate 0.25.
 */
#include "actions/EaseOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    return autoreleasedIfInit(new (std::nothrow) EaseOut(), action, rate);
}

void EaseOut::update(float t) { _inner->update(tweenfunc::easeOut(t, _rate)); }

EaseOut* EaseOut::clone() const { return create(_inner->clone(), _rate); }

EaseOut* EaseOut::reverse() const { return EaseOut::create(_inner->reverse(), 1 / _rate); }

}  // namespace kiln
