/*
 * Turns an absolute destination into the delta of its base at each start.
 */
#include "actions/MoveTo.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return createAutoreleased(new (std::nothrow) MoveTo(), [&](MoveTo* action) {
        return action->initWithDuration(duration, position);
    });
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    // The delta stays zero until the first start.
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const { return create(_duration, _endPosition); }

MoveBy* MoveTo::reverse() const { return MoveBy::create(_duration, -_positionDelta); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // The base start has just set the start position that this offset is measured from.
    _positionDelta = _endPosition - _startPosition;
}

}  // namespace kiln
