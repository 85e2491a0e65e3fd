/*
 * Reuses the jump of its base with a zero delta, which start replaces by the offset from the
 * node's current position to the end position.
 */
#include "actions/JumpTo.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    return createAutoreleased(new (std::nothrow) JumpTo(), [&](JumpTo* action) {
        return action->initWithDuration(duration, position, height, jumps);
    });
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    if (!JumpBy::initWithDuration(duration, Vec2::ZERO, height, jumps)) {
        return false;
    }
    _endPosition = position;
    return true;
}

JumpTo* JumpTo::clone() const { return create(_duration, _endPosition, _height, _jumps); }

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // Taken after the base start has read the start position, so each run, a clone's included,
    // lands on the same absolute point.
    _delta = _endPosition - _startPosition;
}

}  // namespace kiln
