#include "actions/CatmullRomTo.h"

#include <new>

#include "core/PointArray.h"

namespace kiln {

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points) {
    auto* action = new (std::nothrow) CatmullRomTo();
    if (action && action->initWithDuration(duration, points)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

CatmullRomTo* CatmullRomTo::clone() const { return create(_duration, _points ? _points->clone() : nullptr); }

CatmullRomTo* CatmullRomTo::reverse() const { return create(_duration, _points ? _points->reverse() : nullptr); }

}  // namespace kiln
