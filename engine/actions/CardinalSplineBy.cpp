/*
 * Runs a cardinal spline whose points are offsets from the node's start: startWithTarget records
 * that position, the inherited update evaluates the curve, and updatePosition adds the start back
 * before writing. Reversing rebuilds the offset path so the walk starts where the forward run
 * ended.
 */
#include "actions/CardinalSplineBy.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/PointArray.h"
#include "scene/Node.h"

namespace kiln {

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension) {
    return createAutoreleased(new (std::nothrow) CardinalSplineBy(), [&](CardinalSplineBy* action) {
        return action->initWithDuration(duration, points, tension);
    });
}

CardinalSplineBy* CardinalSplineBy::clone() const {
    return create(_duration, _points ? _points->clone() : nullptr, _tension);
}

// For (0,0),(10,0),(10,5) the steps are (0,0),(10,0),(0,5); reversed, with the trailing step (0,0)
// moved to the front, they read (0,0),(0,5),(10,0), and negating and summing gives
// (0,0),(0,-5),(-10,-5), which are offsets from the forward end point (10,5).
PointArray* CardinalSplineBy::reverseRelativePath(const PointArray* points) {
    if (!points || points->count() == 0) {
        return nullptr;
    }
    PointArray* copy = points->clone();
    if (!copy) {
        return nullptr;
    }
    ssize_t count = copy->count();

    // Positions become the steps between them.
    Vec2 p = copy->getControlPointAtIndex(0);
    for (ssize_t i = 1; i < count; ++i) {
        Vec2 current = copy->getControlPointAtIndex(i);
        copy->replaceControlPoint(current - p, i);
        p = current;
    }

    PointArray* reversed = copy->reverse();
    if (!reversed) {
        return nullptr;
    }

    // The last step leads back to the start; it becomes the new origin.
    p = reversed->getControlPointAtIndex(count - 1);
    reversed->removeControlPointAtIndex(count - 1);
    p = -p;
    reversed->insertControlPoint(p, 0);

    // Steps walked backwards become positions again.
    for (ssize_t i = 1; i < count; ++i) {
        Vec2 current = -reversed->getControlPointAtIndex(i);
        Vec2 a = current + p;
        reversed->replaceControlPoint(a, i);
        p = a;
    }
    return reversed;
}

CardinalSplineBy* CardinalSplineBy::reverse() const {
    return create(_duration, reverseRelativePath(_points), _tension);
}

void CardinalSplineBy::startWithTarget(Node* target) {
    CardinalSplineTo::startWithTarget(target);
    // A null target starts the offsets from the origin.
    _startPosition = target ? target->getPosition() : Vec2::ZERO;
}

void CardinalSplineBy::updatePosition(Vec2& newPosition) {
    if (!_target) {
        return;
    }
    Vec2 p = newPosition + _startPosition;
    _target->setPosition(p);
    _previousPosition = p;
}

}  // namespace kiln
