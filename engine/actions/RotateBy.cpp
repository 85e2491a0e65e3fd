/*
 * Implements a relative rotation that captures the target's angles when started and adds a
 * fraction of the stored delta on each update. A flag set by the chosen create overload selects
 * between the 3D rotation vector and the pair of skew angles; clone and reverse keep that choice,
 * reverse negating the delta.
 */
#include "actions/RotateBy.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

RotateBy* RotateBy::create(float duration, float deltaAngle) { return create(duration, deltaAngle, deltaAngle); }

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY) {
    return createAutoreleased(new (std::nothrow) RotateBy(), [&](RotateBy* action) {
        return action->initWithDuration(duration, deltaAngleX, deltaAngleY);
    });
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    return createAutoreleased(new (std::nothrow) RotateBy(), [&](RotateBy* action) {
        return action->initWithDuration(duration, deltaAngle3D);
    });
}

bool RotateBy::initWithDuration(float duration, float deltaAngleX, float deltaAngleY) {
    ActionInterval::initWithDuration(duration);
    // z is zeroed for the 2D form; update ignores it unless the 3D flag is set.
    _deltaAngle = Vec3(deltaAngleX, deltaAngleY, 0);
    _is3D = false;
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D) {
    ActionInterval::initWithDuration(duration);
    _deltaAngle = deltaAngle3D;
    _is3D = true;
    return true;
}

RotateBy* RotateBy::clone() const {
    return _is3D ? create(_duration, _deltaAngle) : create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const {
    return _is3D ? create(_duration, -_deltaAngle) : create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // With no target the start angles keep their previous values.
    if (!target) {
        return;
    }
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
    }
}

void RotateBy::update(float t) {
    if (!_target) {
        return;
    }
    if (_is3D) {
        _target->setRotation3D(_startAngle + _deltaAngle * t);
    } else if (_startAngle.x == _startAngle.y && _deltaAngle.x == _deltaAngle.y) {
        _target->setRotation(_startAngle.x + _deltaAngle.x * t);
    } else {
        _target->setRotationSkewX(_startAngle.x + _deltaAngle.x * t);
        _target->setRotationSkewY(_startAngle.y + _deltaAngle.y * t);
    }
}

}  // namespace kiln
