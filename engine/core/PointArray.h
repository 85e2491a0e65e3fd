#pragma once

#include <sys/types.h>
#include <vector>

#include "core/Ref.h"
#include "core/math/Vec2.h"

namespace kiln {

// A reference-counted list of 2D control points, read by spline drawing and
// spline actions.
class PointArray : public Ref, public Clonable {
public:
    // Null only when allocation fails.
    static PointArray* create(ssize_t capacity);

    bool initWithCapacity(ssize_t capacity);

    void addControlPoint(const Vec2& controlPoint);
    void insertControlPoint(const Vec2& controlPoint, ssize_t index);
    void replaceControlPoint(const Vec2& controlPoint, ssize_t index);
    void removeControlPointAtIndex(ssize_t index);

    ssize_t count() const { return static_cast<ssize_t>(_controlPoints.size()); }
    // The index is clamped into 0 .. count - 1; an empty array answers (0, 0)
    // rather than reading outside the list.
    Vec2 getControlPointAtIndex(ssize_t index) const;
    const std::vector<Vec2>& getControlPoints() const { return _controlPoints; }
    void setControlPoints(const std::vector<Vec2>& controlPoints) { _controlPoints = controlPoints; }

    // A new array with copies of the points in reverse order.
    PointArray* reverse() const;
    PointArray* clone() const override;

    PointArray() = default;
    ~PointArray() override = default;

private:
    std::vector<Vec2> _controlPoints;
};

}  // namespace kiln
