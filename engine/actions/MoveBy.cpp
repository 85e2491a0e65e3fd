/*
 * Moves a node along its delta by progress, keeping the moves made by others since its own last
 * write.
 */
#include "actions/MoveBy.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
    return createAutoreleased(new (std::nothrow) MoveBy(), [&](MoveBy* action) {
        return action->initWithDuration(duration, deltaPosition);
    });
}

bool MoveBy::initWithDuration(float duration, const Vec2& deltaPosition) {
    ActionInterval::initWithDuration(duration);
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const { return create(_duration, _positionDelta); }

MoveBy* MoveBy::reverse() const { return create(_duration, -_positionDelta); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // A missing target starts from zero; update then does nothing.
    _previousPosition = _startPosition = target ? target->getPosition() : Vec2::ZERO;
}

void MoveBy::update(float t) {
    if (!_target) {
        return;
    }
    Vec2 current = _target->getPosition();
    // Example: starting at (0, 0) with delta (10, 0), t = 0.5 writes (5, 0). If another action
    // then moves the node to (5, 2), t = 1 shifts the start to (0, 2) and writes (10, 2).
    _startPosition = _startPosition + (current - _previousPosition);
    Vec2 position = _startPosition + _positionDelta * t;
    _target->setPosition(position);
    _previousPosition = position;
}

}  // namespace kiln
