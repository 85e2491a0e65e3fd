#pragma once

#include "3d/AABB.h"
#include "3d/OBB.h"
#include "core/math/Mat4.h"
#include "core/math/Vec3.h"

namespace kiln {

// A half-line from an origin along a direction (not normalised on set).
class Ray {
public:
    Ray();
    Ray(const Ray& ray) = default;
    Ray& operator=(const Ray& ray) = default;
    Ray(const Vec3& origin, const Vec3& direction);

    // Hit tests only; a ray starting inside the box, or grazing it, misses.
    bool intersects(const AABB& aabb) const;
    bool intersects(const OBB& obb) const;

    void set(const Vec3& origin, const Vec3& direction);
    // Moves the origin as a point and the direction as a vector, normalised.
    void transform(const Mat4& matrix);

    Vec3 _origin;
    Vec3 _direction;
};

} // namespace kiln
