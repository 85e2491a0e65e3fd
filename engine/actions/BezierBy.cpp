/*
 * Moves a target along a cubic Bézier curve measured from where it started. Before each update,
 * any movement made by others since the last update is added to the start point, so this move
 * stacks with other moves. reverse builds the same curve walked backwards, measured from the old
 * end.
 */
#include "actions/BezierBy.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

namespace {

// The cubic Bernstein form gives a at t=0 and d at t=1; here a is always 0, so the curve starts at
// the start position.
float bezierAt(float a, float b, float c, float d, float t) {
    return std::pow(1 - t, 3.0f) * a + 3 * t * std::pow(1 - t, 2.0f) * b +
           3 * std::pow(t, 2.0f) * (1 - t) * c + std::pow(t, 3.0f) * d;
}

}  // namespace

BezierBy* BezierBy::create(float duration, const _ccBezierConfig& config) {
    return createAutoreleased(new (std::nothrow) BezierBy(), [&](BezierBy* action) {
        return action->initWithDuration(duration, config);
    });
}

bool BezierBy::initWithDuration(float duration, const _ccBezierConfig& config) {
    ActionInterval::initWithDuration(duration);
    _config = config;
    return true;
}

BezierBy* BezierBy::clone() const { return create(_duration, _config); }

BezierBy* BezierBy::reverse() const {
    _ccBezierConfig r;
    // End (100,0), c1 (20,50) and c2 (80,50) reverse to end (-100,0), c1 (-20,50) and c2 (-80,50),
    // each measured from the old end.
    r.endPosition = -_config.endPosition;
    r.controlPoint_1 = _config.controlPoint_2 - _config.endPosition;
    r.controlPoint_2 = _config.controlPoint_1 - _config.endPosition;
    return create(_duration, r);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // A null target starts the curve from the origin.
    _previousPosition = _startPosition = target ? target->getPosition() : Vec2::ZERO;
}

void BezierBy::update(float t) {
    if (!_target) {
        return;
    }
    float x = bezierAt(0, _config.controlPoint_1.x, _config.controlPoint_2.x, _config.endPosition.x, t);
    float y = bezierAt(0, _config.controlPoint_1.y, _config.controlPoint_2.y, _config.endPosition.y, t);
    Vec2 current = _target->getPosition();
    // If the last update left the target at (110,0) and something moved it to (110,10), the start
    // point shifts by (0,10).
    _startPosition = _startPosition + (current - _previousPosition);
    Vec2 position = _startPosition + Vec2(x, y);
    _target->setPosition(position);
    _previousPosition = position;
}

}  // namespace kiln
