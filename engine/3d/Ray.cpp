/*
 * Hit-tests rays against axis-aligned and oriented boxes. The oriented test moves the ray into the
 * box's own frame and reuses the axis-aligned test there.
 */
#include "3d/Ray.h"

namespace kiln {

Ray::Ray() : _direction(0.0f, 0.0f, 1.0f) {}

Ray::Ray(const Vec3& origin, const Vec3& direction) { set(origin, direction); }

void Ray::set(const Vec3& origin, const Vec3& direction) {
    _origin = origin;
    _direction = direction;
}

void Ray::transform(const Mat4& matrix) {
    matrix.transformPoint(&_origin);
    matrix.transformVector(&_direction);
    // The hit tests only compare where the ray crosses the box faces, so rescaling the direction
    // changes t but never the result.
    _direction.normalize();
}

bool Ray::intersects(const AABB& box) const {
    const float o[3] = {_origin.x, _origin.y, _origin.z};
    const float d[3] = {_direction.x, _direction.y, _direction.z};
    const float lo[3] = {box._min.x, box._min.y, box._min.z};
    const float hi[3] = {box._max.x, box._max.y, box._max.z};
    // The two other axes of each face, in the order they are tested.
    const int others[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    // Only the face met first along each axis is tested: the min face when the direction is
    // positive, the max face when it is negative. Example: origin (0,0,-5), direction (0,0,1), box
    // [-1,1]³: x and y are skipped, z gives plane -1 and t = 4, and the crossing point (0,0) lies
    // inside, so the ray hits.
    for (int axis = 0; axis < 3; ++axis) {
        if (d[axis] == 0.0f) {
            continue;
        }
        const float plane = d[axis] > 0.0f ? lo[axis] : hi[axis];
        const float t = (plane - o[axis]) / d[axis];
        // A face at or behind the origin is skipped. An origin inside the box has every entry face
        // behind it, so it misses.
        if (t <= 0.0f) {
            continue;
        }
        bool inside = true;
        for (int k : others[axis]) {
            const float p = o[k] + d[k] * t;
            if (!(p > lo[k] && p < hi[k])) {
                inside = false;
                break;
            }
        }
        if (inside) {
            return true;
        }
    }
    return false;
}

bool Ray::intersects(const OBB& obb) const {
    // The columns hold the box axes and the last column its centre, so the matrix maps box space
    // to world space. Its inverse maps the ray into box space, where the box spans -extents to
    // +extents.
    Mat4 basis;
    basis.m[0] = obb._xAxis.x;
    basis.m[1] = obb._xAxis.y;
    basis.m[2] = obb._xAxis.z;
    basis.m[4] = obb._yAxis.x;
    basis.m[5] = obb._yAxis.y;
    basis.m[6] = obb._yAxis.z;
    basis.m[8] = obb._zAxis.x;
    basis.m[9] = obb._zAxis.y;
    basis.m[10] = obb._zAxis.z;
    basis.m[12] = obb._center.x;
    basis.m[13] = obb._center.y;
    basis.m[14] = obb._center.z;
    basis.inverse();
    Ray local = *this;
    local.transform(basis);
    return local.intersects(AABB(-obb._extents, obb._extents));
}

} // namespace kiln
