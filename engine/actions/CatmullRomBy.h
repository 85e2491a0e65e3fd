#pragma once

#include "actions/CardinalSplineBy.h"

namespace kiln {

// A cardinal spline of tension 0.5 through points relative to the start.
class CatmullRomBy : public CardinalSplineBy {
public:
    static CatmullRomBy* create(float duration, PointArray* points);

    bool initWithDuration(float duration, PointArray* points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;

protected:
    CatmullRomBy() = default;
};

}  // namespace kiln
