#pragma once

#include <sys/types.h>

#include "core/math/Mat4.h"
#include "core/math/Vec3.h"

namespace kiln {

// Axis-aligned box. The empty box has min above max on every axis.
class AABB {
public:
    AABB();
    AABB(const Vec3& min, const Vec3& max);
    AABB(const AABB& box) = default;
    AABB& operator=(const AABB& box) = default;

    Vec3 getCenter();
    // Writes eight corners: left top front, left bottom front, right bottom
    // front, right top front, right top back, right bottom back, left bottom
    // back, left top back (front is +Z).
    void getCorners(Vec3* dst) const;
    bool intersects(const AABB& aabb) const;
    bool containPoint(const Vec3& point) const;
    void merge(const AABB& box);
    void set(const Vec3& min, const Vec3& max);
    void reset();
    bool isEmpty() const;
    void updateMinMax(const Vec3* point, ssize_t num);
    // The box around the transformed corners.
    void transform(const Mat4& mat);

    Vec3 _min;
    Vec3 _max;
};

} // namespace kiln
