/*
 * Implements an absolute rotation: at start it reads the target's angles, wraps each into the
 * range -360 to 360 and picks a per-axis difference to the destination of at most 180 degrees
 * either way, which update then scales by t. The 3D flag chooses between the rotation vector and
 * the skew pair, as the create overload decided.
 */
#include "actions/RotateTo.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

namespace {

// Normalises the start angle and picks the turn of at most 180 degrees.
void shortestTurn(float& start, float& diff, float destination) {
    // For example, 370 becomes 10 and -370 becomes -10.
    start = start > 0 ? std::fmod(start, 360.0f) : std::fmod(start, -360.0f);
    diff = destination - start;
    // For example, start 10 with destination 350 gives a diff of 340, which becomes -20, a turn
    // back through zero.
    if (diff > 180) {
        diff -= 360;
    }
    if (diff < -180) {
        diff += 360;
    }
}

}  // namespace

RotateTo* RotateTo::create(float duration, float dstAngle) { return create(duration, dstAngle, dstAngle); }

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY) {
    return createAutoreleased(new (std::nothrow) RotateTo(), [&](RotateTo* action) {
        return action->initWithDuration(duration, dstAngleX, dstAngleY);
    });
}

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D) {
    return createAutoreleased(new (std::nothrow) RotateTo(), [&](RotateTo* action) {
        return action->initWithDuration(duration, dstAngle3D);
    });
}

bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY) {
    ActionInterval::initWithDuration(duration);
    _dstAngle = Vec3(dstAngleX, dstAngleY, 0);
    _is3D = false;
    return true;
}

bool RotateTo::initWithDuration(float duration, const Vec3& dstAngle3D) {
    ActionInterval::initWithDuration(duration);
    _dstAngle = dstAngle3D;
    _is3D = true;
    return true;
}

RotateTo* RotateTo::clone() const {
    return _is3D ? create(_duration, _dstAngle) : create(_duration, _dstAngle.x, _dstAngle.y);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        if (_is3D) {
            _startAngle = target->getRotation3D();
        } else {
            _startAngle.x = target->getRotationSkewX();
            _startAngle.y = target->getRotationSkewY();
        }
    }
    // z is normalised in the 2D case too, where update ignores it; with no target, the previous
    // start angles are normalised again instead.
    shortestTurn(_startAngle.x, _diffAngle.x, _dstAngle.x);
    shortestTurn(_startAngle.y, _diffAngle.y, _dstAngle.y);
    shortestTurn(_startAngle.z, _diffAngle.z, _dstAngle.z);
}

void RotateTo::update(float t) {
    if (!_target) {
        return;
    }
    if (_is3D) {
        _target->setRotation3D(_startAngle + _diffAngle * t);
    } else if (_startAngle.x == _startAngle.y && _diffAngle.x == _diffAngle.y) {
        _target->setRotation(_startAngle.x + _diffAngle.x * t);
    } else {
        _target->setRotationSkewX(_startAngle.x + _diffAngle.x * t);
        _target->setRotationSkewY(_startAngle.y + _diffAngle.y * t);
    }
}

}  // namespace kiln
