/*
 * Relative skew built on SkewTo: the given angles are kept as deltas, and at start the end angles
 * are recomputed from the target's folded start skew instead of taking the shortest turn.
 */
#include "actions/SkewBy.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

SkewBy* SkewBy::create(float duration, float deltaSkewX, float deltaSkewY) {
    return createAutoreleased(new (std::nothrow) SkewBy(), [&](SkewBy* action) {
        return action->initWithDuration(duration, deltaSkewX, deltaSkewY);
    });
}

bool SkewBy::initWithDuration(float duration, float deltaSkewX, float deltaSkewY) {
    // The deltas pass through as temporary end angles; startWithTarget replaces them.
    SkewTo::initWithDuration(duration, deltaSkewX, deltaSkewY);
    _skewX = deltaSkewX;
    _skewY = deltaSkewY;
    return true;
}

SkewBy* SkewBy::clone() const { return create(_duration, _skewX, _skewY); }

SkewBy* SkewBy::reverse() const { return create(_duration, -_skewX, -_skewY); }

void SkewBy::startWithTarget(Node* target) {
    SkewTo::startWithTarget(target);
    // Overwrites the wrapped deltas that SkewTo just computed, so a skew by more than 180 degrees
    // is applied in full.
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

}  // namespace kiln
