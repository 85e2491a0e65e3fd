/*
 * Implements an absolute scale on all three axes: startWithTarget captures the target's scale and
 * the deltas to the end factors, and update writes start plus delta times t for each axis. A
 * subclass can change only the delta step, since update reads just start and delta.
 */
#include "actions/ScaleTo.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

// One factor scales all three axes, including z.
ScaleTo* ScaleTo::create(float duration, float s) { return create(duration, s, s, s); }

ScaleTo* ScaleTo::create(float duration, float sx, float sy) { return create(duration, sx, sy, 1.0f); }

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz) {
    return createAutoreleased(new (std::nothrow) ScaleTo(), [&](ScaleTo* action) {
        return action->initWithDuration(duration, sx, sy, sz);
    });
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz) {
    ActionInterval::initWithDuration(duration);
    _endScaleX = sx;
    _endScaleY = sy;
    _endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const { return create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Without a target the start factors keep earlier values, 1 at first, so the deltas are still
    // computed.
    if (target) {
        _startScaleX = target->getScaleX();
        _startScaleY = target->getScaleY();
        _startScaleZ = target->getScaleZ();
    }
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t) {
    if (!_target) {
        return;
    }
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

}  // namespace kiln
