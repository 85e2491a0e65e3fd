/*
 * Implements a multiplicative scale built on the absolute scale action: it reuses the parent's
 * start capture and update, and only recomputes the per-axis deltas as start times factor minus
 * start.
 */
#include "actions/ScaleBy.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

ScaleBy* ScaleBy::create(float duration, float s) { return create(duration, s, s, s); }

ScaleBy* ScaleBy::create(float duration, float sx, float sy) { return create(duration, sx, sy, 1.0f); }

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz) {
    return createAutoreleased(new (std::nothrow) ScaleBy(), [&](ScaleBy* action) {
        return action->initWithDuration(duration, sx, sy, sz);
    });
}

ScaleBy* ScaleBy::clone() const { return create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

ScaleBy* ScaleBy::reverse() const {
    return create(_duration, 1 / _endScaleX, 1 / _endScaleY, 1 / _endScaleZ);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // For example, start 2 with factor 1.5 gives a delta of 1, so update ends at 3.
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

}  // namespace kiln
