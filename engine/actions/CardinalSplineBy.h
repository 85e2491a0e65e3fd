#pragma once

#include "actions/CardinalSplineTo.h"

namespace kiln {

// A cardinal spline through points given relative to where the node stood at
// the start.
class CardinalSplineBy : public CardinalSplineTo {
public:
    CardinalSplineBy() = default;
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    CardinalSplineBy* clone() const override;
    // The same path walked backwards from where the forward run ended.
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void updatePosition(Vec2& newPosition) override;

    // The relative path of points played backwards, still relative to its own
    // start; null when points is null or empty.
    static PointArray* reverseRelativePath(const PointArray* points);

protected:
    Vec2 _startPosition;
};

}  // namespace kiln
