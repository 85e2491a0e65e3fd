/*
 * Absolute skew action: startWithTarget reads the target's current skews, folds them, and stores a
 * start angle and a wrapped delta per axis, which update then interpolates linearly with progress
 * t.
 */
#include "actions/SkewTo.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

namespace {

// Uses at most one step of 360 per direction: a turn of 350 becomes -10 and -200 becomes 160,
// while 600 only reaches 240.
float wrapTurn(float delta) {
    if (delta > 180) {
        delta -= 360;
    }
    if (delta < -180) {
        delta += 360;
    }
    return delta;
}

}  // namespace

SkewTo* SkewTo::create(float duration, float sx, float sy) {
    return createAutoreleased(new (std::nothrow) SkewTo(), [&](SkewTo* action) {
        return action->initWithDuration(duration, sx, sy);
    });
}

bool SkewTo::initWithDuration(float duration, float sx, float sy) {
    ActionInterval::initWithDuration(duration);
    _endSkewX = sx;
    _endSkewY = sy;
    return true;
}

SkewTo* SkewTo::clone() const { return create(_duration, _endSkewX, _endSkewY); }

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // A null target is treated as starting from zero skew.
    float sx = target ? target->getSkewX() : 0.0f;
    // The horizontal start folds by 180 and the vertical one by 360.
    sx = sx > 0 ? std::fmod(sx, 180.0f) : std::fmod(sx, -180.0f);
    _deltaX = wrapTurn(_endSkewX - sx);
    float sy = target ? target->getSkewY() : 0.0f;
    sy = sy > 0 ? std::fmod(sy, 360.0f) : std::fmod(sy, -360.0f);
    _deltaY = wrapTurn(_endSkewY - sy);
    _startSkewX = sx;
    _startSkewY = sy;
}

void SkewTo::update(float t) {
    // Without a target an update does nothing.
    if (!_target) {
        return;
    }
    _target->setSkewX(_startSkewX + _deltaX * t);
    _target->setSkewY(_startSkewY + _deltaY * t);
}

}  // namespace kiln
