/*
 * Size and Rect comparisons, hit tests and bounding-box merging in float math. Every test reads
 * edges through getMinX/getMaxX/getMinY/getMaxY, which add the size to the origin as stored, with
 * no normalising.
 */
#include "core/Geometry.h"

#include <algorithm>
#include <cmath>

namespace kiln {

// Unlike operator==, which compares exactly, this tolerates float rounding below
// MATH_FLOAT_EPSILON in each component.
bool Size::equals(const Size& target) const {
    return std::fabs(width - target.width) < MATH_FLOAT_EPSILON &&
           std::fabs(height - target.height) < MATH_FLOAT_EPSILON;
}

bool Rect::equals(const Rect& rect) const {
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool Rect::containsPoint(const Vec2& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() &&
           point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& rect) const {
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

// Clamps the centre into the rectangle to find its nearest point. For example, rect (0,0,3,3) and
// centre (5,5) with radius 2 give nearest (3,3) and a squared distance of 8, which is more than 4,
// so there is no hit.
bool Rect::intersectsCircle(const Vec2& center, float radius) const {
    // Distance from the circle's centre to the nearest point of the rectangle.
    const float nearestX = std::max(getMinX(), std::min(center.x, getMaxX()));
    const float nearestY = std::max(getMinY(), std::min(center.y, getMaxY()));
    const float dx = center.x - nearestX;
    const float dy = center.y - nearestY;
    return dx * dx + dy * dy <= radius * radius;
}

// Example: (0,0,2,2) merged with (5,1,1,4) gives mins (0,0) and maxes (6,5), so the result is
// (0,0,6,5).
void Rect::merge(const Rect& rect) {
    const float minX = std::min(getMinX(), rect.getMinX());
    const float minY = std::min(getMinY(), rect.getMinY());
    const float maxX = std::max(getMaxX(), rect.getMaxX());
    const float maxY = std::max(getMaxY(), rect.getMaxY());
    setRect(minX, minY, maxX - minX, maxY - minY);
}

Rect Rect::unionWithRect(const Rect& rect) const {
    Rect r(*this);
    r.merge(rect);
    return r;
}

}  // namespace kiln
