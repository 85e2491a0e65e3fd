#include "actions/MoveTo.h"

#include <new>

#include "scene/Node.h"

namespace kiln {

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* action = new (std::nothrow) MoveTo();
    if (action && action->initWithDuration(duration, position)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const { return create(_duration, _endPosition); }

MoveBy* MoveTo::reverse() const { return MoveBy::create(_duration, -_positionDelta); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    _positionDelta = _endPosition - _startPosition;
}

}  // namespace kiln
