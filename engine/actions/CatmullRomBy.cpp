/*
 * Catmull-Rom actions relative to the node's start are cardinal splines with tension fixed at 0.5;
 * reverse uses the offset-path rebuild of CardinalSplineBy.
 */
#include "actions/CatmullRomBy.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/PointArray.h"

namespace kiln {

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points) {
    return createAutoreleased(new (std::nothrow) CatmullRomBy(), [&](CatmullRomBy* action) {
        return action->initWithDuration(duration, points);
    });
}

bool CatmullRomBy::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineBy::initWithDuration(duration, points, 0.5f);
}

// create receives a copy of the point array, and the copy is what the new action retains.
CatmullRomBy* CatmullRomBy::clone() const { return create(_duration, _points ? _points->clone() : nullptr); }

CatmullRomBy* CatmullRomBy::reverse() const { return create(_duration, reverseRelativePath(_points)); }

}  // namespace kiln
