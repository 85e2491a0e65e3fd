/*
 * Catmull-Rom over absolute points is a CardinalSplineTo with tension fixed at 0.5, so create and
 * initWithDuration take one parameter fewer.
 */
#include "actions/CatmullRomTo.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/PointArray.h"

namespace kiln {

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points) {
    return createAutoreleased(new (std::nothrow) CatmullRomTo(), [&](CatmullRomTo* action) {
        return action->initWithDuration(duration, points);
    });
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

CatmullRomTo* CatmullRomTo::clone() const { return create(_duration, _points ? _points->clone() : nullptr); }

// Reversal plays the absolute points in reverse order, so the node runs the curve from its last
// point to its first.
CatmullRomTo* CatmullRomTo::reverse() const { return create(_duration, _points ? _points->reverse() : nullptr); }

}  // namespace kiln
