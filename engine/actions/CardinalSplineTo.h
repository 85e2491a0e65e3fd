#pragma once

#include "actions/ActionInterval.h"
#include "core/math/Vec2.h"

namespace kiln {

class PointArray;

// The cardinal spline point between p1 (t = 0) and p2 (t = 1); p0 and p3 shape
// the tangents. Tension 0 gives the loosest curve, 1 the straight segment.
Vec2 ccCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension,
                        float t);

// Moves its target along a cardinal spline through absolute control points.
// Every segment gets the same share of the duration, whatever its length.
class CardinalSplineTo : public ActionInterval {
public:
    // Scripts can make an empty action and initialise it later.
    CardinalSplineTo() = default;
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);

    bool initWithDuration(float duration, PointArray* points, float tension);

    PointArray* getPoints() const { return _points; }
    float getTension() const { return _tension; }

    CardinalSplineTo* clone() const override;
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    // Writes the spline point (already shifted by outside moves) to the target.
    virtual void updatePosition(Vec2& newPosition);

protected:
    ~CardinalSplineTo() override;

    PointArray* _points = nullptr;
    float _deltaT = 0.0f;
    float _tension = 0.0f;
    Vec2 _previousPosition;
    Vec2 _accumulatedDiff;
};

}  // namespace kiln
