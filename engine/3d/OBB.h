#pragma once

#include "3d/AABB.h"
#include "core/math/Mat4.h"
#include "core/math/Vec3.h"

namespace kiln {

// Oriented box: a centre, three axes and the half sizes along them.
class OBB {
public:
    OBB();
    explicit OBB(const AABB& aabb);
    // Fits a box to a point cloud along the principal axes of its covariance.
    // Null points or a count below 1 leave the box all zero.
    OBB(const Vec3* verts, int num);

    bool containPoint(const Vec3& point) const;
    void set(const Vec3& center, const Vec3& _xAxis, const Vec3& _yAxis, const Vec3& _zAxis,
             const Vec3& _extents);
    void reset();
    // Corner order as AABB::getCorners.
    void getCorners(Vec3* verts) const;
    // Separating-axis test; touching boxes intersect.
    bool intersects(const OBB& box) const;
    void transform(const Mat4& mat);

    Vec3 _center;
    Vec3 _xAxis;
    Vec3 _yAxis;
    Vec3 _zAxis;
    Vec3 _extents;

protected:
    void getInterval(const OBB& box, const Vec3& axis, float& min, float& max) const;
    Vec3 getEdgeDirection(int index) const;
    Vec3 getFaceDirection(int index) const;
};

} // namespace kiln
