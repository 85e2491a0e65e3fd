/*
 * Axis-aligned box kept as a min and a max corner, with an empty state marked by min lying above
 * max on some axis. reset sets that state; merge and updateMinMax only widen the bounds. transform
 * rebuilds the box by running getCorners, reset and updateMinMax in turn.
 */
#include "3d/AABB.h"

#include <algorithm>

namespace kiln {

namespace {
// reset puts min at +99999 and max at -99999 on every axis, so isEmpty is true and the first point
// given to updateMinMax sets both bounds on each axis.
constexpr float kEmptyExtent = 99999.0f;
}

AABB::AABB() { reset(); }

AABB::AABB(const Vec3& min, const Vec3& max) { set(min, max); }

Vec3 AABB::getCenter() { return (_min + _max) * 0.5f; }

// dst must hold eight points: indices 0 to 3 lie on the max-z face and 4 to 7 on the min-z face.
void AABB::getCorners(Vec3* dst) const {
    dst[0].set(_min.x, _max.y, _max.z);
    dst[1].set(_min.x, _min.y, _max.z);
    dst[2].set(_max.x, _min.y, _max.z);
    dst[3].set(_max.x, _max.y, _max.z);
    dst[4].set(_max.x, _max.y, _min.z);
    dst[5].set(_max.x, _min.y, _min.z);
    dst[6].set(_min.x, _min.y, _min.z);
    dst[7].set(_min.x, _max.y, _min.z);
}

// The comparisons are inclusive, so boxes that only share a face, edge or corner count as
// intersecting.
bool AABB::intersects(const AABB& aabb) const {
    return _min.x <= aabb._max.x && _max.x >= aabb._min.x && _min.y <= aabb._max.y &&
           _max.y >= aabb._min.y && _min.z <= aabb._max.z && _max.z >= aabb._min.z;
}

bool AABB::containPoint(const Vec3& point) const {
    return point.x >= _min.x && point.y >= _min.y && point.z >= _min.z && point.x <= _max.x &&
           point.y <= _max.y && point.z <= _max.z;
}

// Merging an empty box changes nothing, because its sentinel bounds never win a min or max;
// merging into a reset box copies the other box.
void AABB::merge(const AABB& box) {
    _min.x = std::min(_min.x, box._min.x);
    _min.y = std::min(_min.y, box._min.y);
    _min.z = std::min(_min.z, box._min.z);
    _max.x = std::max(_max.x, box._max.x);
    _max.y = std::max(_max.y, box._max.y);
    _max.z = std::max(_max.z, box._max.z);
}

void AABB::set(const Vec3& min, const Vec3& max) {
    _min = min;
    _max = max;
}

void AABB::reset() {
    _min.set(kEmptyExtent, kEmptyExtent, kEmptyExtent);
    _max.set(-kEmptyExtent, -kEmptyExtent, -kEmptyExtent);
}

bool AABB::isEmpty() const { return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z; }

// point must hold num entries; num of 0 leaves the box unchanged.
void AABB::updateMinMax(const Vec3* point, ssize_t num) {
    for (ssize_t i = 0; i < num; ++i) {
        const Vec3& p = point[i];
        if (p.x < _min.x) _min.x = p.x;
        if (p.y < _min.y) _min.y = p.y;
        if (p.z < _min.z) _min.z = p.z;
        if (p.x > _max.x) _max.x = p.x;
        if (p.y > _max.y) _max.y = p.y;
        if (p.z > _max.z) _max.z = p.z;
    }
}

// The result bounds the eight transformed corners, so a rotation yields a box at least as large as
// the rotated original.
void AABB::transform(const Mat4& mat) {
    Vec3 corners[8];
    getCorners(corners);
    for (Vec3& corner : corners) {
        mat.transformPoint(&corner);
    }
    reset();
    updateMinMax(corners, 8);
}

} // namespace kiln
