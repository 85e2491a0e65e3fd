#pragma once

#include "actions/CardinalSplineTo.h"

namespace kiln {

// A cardinal spline of tension 0.5 through absolute control points.
class CatmullRomTo : public CardinalSplineTo {
public:
    static CatmullRomTo* create(float duration, PointArray* points);

    bool initWithDuration(float duration, PointArray* points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;

protected:
    CatmullRomTo() = default;
};

}  // namespace kiln
