/*
 * Feeds the inner action tweenfunc::easeInOut at the stored rate. Unlike EaseIn and EaseOut,
 * reverse keeps the rate unchanged, so rate 2 still reverses with rate 2 over the inner reverse.
 */
#include "actions/EaseInOut.h"

#include <new>

#include "actions/TweenFunction.h"

namespace kiln {

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    return autoreleasedIfInit(new (std::nothrow) EaseInOut(), action, rate);
}

void EaseInOut::update(float t) { _inner->update(tweenfunc::easeInOut(t, _rate)); }

EaseInOut* EaseInOut::clone() const { return create(_inner->clone(), _rate); }

EaseInOut* EaseInOut::reverse() const { return EaseInOut::create(_inner->reverse(), _rate); }

}  // namespace kiln
