/*
 * Moves a node along a cardinal spline through a retained PointArray. startWithTarget gives every
 * segment an equal share of time and records the node's position. update picks the segment and
 * local time, evaluates ccCardinalSplineAt, and adds any displacement other code applied since the
 * last write. It then hands the result to updatePosition, which subclasses override to make the
 * path relative.
 */
#include "actions/CardinalSplineTo.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/PointArray.h"
#include "core/Ref.h"
#include "scene/Node.h"

namespace kiln {

Vec2 ccCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension,
                        float t) {
    // s is 0.5 at tension 0 and 0 at tension 1, where the tangent weights b1 and b4 vanish and the
    // point is a blend of p1 and p2 alone.
    float s = (1.0f - tension) / 2.0f;
    float t2 = t * t;
    float t3 = t2 * t;

    float b1 = s * (-t3 + 2.0f * t2 - t);
    float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    float b4 = s * (t3 - t2);

    float x = p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4;
    float y = p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4;
    return Vec2(x, y);
}

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension) {
    return createAutoreleased(new (std::nothrow) CardinalSplineTo(), [&](CardinalSplineTo* action) {
        return action->initWithDuration(duration, points, tension);
    });
}

CardinalSplineTo::~CardinalSplineTo() { KILN_SAFE_RELEASE(_points); }

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension) {
    ActionInterval::initWithDuration(duration);
    // The equality guard keeps re-initialising with the same array from releasing it; otherwise
    // the new array is retained before the old one is released.
    if (points != _points) {
        KILN_SAFE_RETAIN(points);
        KILN_SAFE_RELEASE(_points);
        _points = points;
    }
    _tension = tension;
    return true;
}

CardinalSplineTo* CardinalSplineTo::clone() const {
    return create(_duration, _points ? _points->clone() : nullptr, _tension);
}

CardinalSplineTo* CardinalSplineTo::reverse() const {
    return create(_duration, _points ? _points->reverse() : nullptr, _tension);
}

void CardinalSplineTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // A path of fewer than two points has no segments; one share of the whole
    // duration keeps the arithmetic finite and the node on the single point.
    ssize_t count = _points ? _points->count() : 0;
    _deltaT = count > 1 ? 1.0f / static_cast<float>(count - 1) : 1.0f;
    _previousPosition = target ? target->getPosition() : Vec2::ZERO;
    _accumulatedDiff = Vec2::ZERO;
}

void CardinalSplineTo::update(float t) {
    if (!_target || !_points || _points->count() == 0) {
        return;
    }
    ssize_t p = 0;
    float lt = 0.0f;
    if (t == 1.0f) {
        p = _points->count() - 1;
        lt = 1.0f;
    } else {
        // With 5 points _deltaT is 0.25; t = 0.6 gives p = 2 and lt = (0.6 - 0.5) / 0.25 = 0.4,
        // forty percent of the way along the segment from point 2 to point 3.
        p = static_cast<ssize_t>(t / _deltaT);
        lt = (t - _deltaT * static_cast<float>(p)) / _deltaT;
    }

    Vec2 pp0 = _points->getControlPointAtIndex(p - 1);
    Vec2 pp1 = _points->getControlPointAtIndex(p);
    Vec2 pp2 = _points->getControlPointAtIndex(p + 1);
    Vec2 pp3 = _points->getControlPointAtIndex(p + 2);
    Vec2 newPosition = ccCardinalSplineAt(pp0, pp1, pp2, pp3, _tension, lt);

    // Keep what others moved the node by since our last write.
    Vec2 diff = _target->getPosition() - _previousPosition;
    if (diff.x != 0.0f || diff.y != 0.0f) {
        // The sum grows across frames, so each outside move stays applied for the rest of the run
        // instead of being undone on the next write.
        _accumulatedDiff = _accumulatedDiff + diff;
    }
    newPosition = newPosition + _accumulatedDiff;

    updatePosition(newPosition);
}

void CardinalSplineTo::updatePosition(Vec2& newPosition) {
    // Callable from scripts on an action that was never started.
    if (!_target) {
        return;
    }
    _target->setPosition(newPosition);
    _previousPosition = newPosition;
}

}  // namespace kiln
