/*
 * Runs a jump as a straight move by the delta plus a parabolic lift that returns to the line
 * between jumps. It shifts its base by whatever else moved the node, so it stacks with other
 * moves.
 */
#include "actions/JumpBy.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "scene/Node.h"

namespace kiln {

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps) {
    return createAutoreleased(new (std::nothrow) JumpBy(), [&](JumpBy* action) {
        return action->initWithDuration(duration, position, height, jumps);
    });
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    // A negative count is refused, so create returns null for it.
    if (jumps < 0) {
        log("JumpBy: the number of jumps must not be negative (%d)", jumps);
        return false;
    }
    ActionInterval::initWithDuration(duration);
    _delta = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const { return create(_duration, _delta, _height, _jumps); }

JumpBy* JumpBy::reverse() const { return create(_duration, -_delta, _height, _jumps); }

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _previousPos = _startPosition = target ? target->getPosition() : Vec2::ZERO;
}

void JumpBy::update(float t) {
    if (!_target) {
        return;
    }
    // Each jump takes 1/jumps of the time. With 2 jumps at t = 0.25, frac is 0.5 and the lift 4 *
    // h * 0.5 * 0.5 equals the full height h; at t = 0.5, frac is 0 and the node is back on the
    // line.
    float frac = std::fmod(t * static_cast<float>(_jumps), 1.0f);
    float y = _height * 4 * frac * (1 - frac);
    y += _delta.y * t;
    float x = _delta.x * t;
    Vec2 current = _target->getPosition();
    // Adds what others moved the node since this action's last write.
    _startPosition = _startPosition + (current - _previousPos);
    Vec2 position = _startPosition + Vec2(x, y);
    _target->setPosition(position);
    _previousPos = position;
}

}  // namespace kiln
