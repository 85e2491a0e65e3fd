/*
 * An autoreleased, growable list of Vec2 control points. Inserts and lookups clamp their index;
 * replacement and removal ignore indices out of range.
 */
#include "core/PointArray.h"

#include <algorithm>
#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

PointArray* PointArray::create(ssize_t capacity) {
    return createAutoreleased(new (std::nothrow) PointArray(),
                              [&](PointArray* array) { return array->initWithCapacity(capacity); });
}

bool PointArray::initWithCapacity(ssize_t capacity) {
    _controlPoints.clear();
    if (capacity > 0) {
        _controlPoints.reserve(static_cast<size_t>(capacity));
    }
    return true;
}

void PointArray::addControlPoint(const Vec2& controlPoint) { _controlPoints.push_back(controlPoint); }

void PointArray::insertControlPoint(const Vec2& controlPoint, ssize_t index) {
    // Clamping makes bad indices harmless. On four points, -3 inserts at the front and 10 appends
    // at index 4.
    index = std::clamp<ssize_t>(index, 0, count());
    _controlPoints.insert(_controlPoints.begin() + index, controlPoint);
}

void PointArray::replaceControlPoint(const Vec2& controlPoint, ssize_t index) {
    // Out-of-range indices change nothing and report nothing.
    if (index >= 0 && index < count()) {
        _controlPoints[static_cast<size_t>(index)] = controlPoint;
    }
}

void PointArray::removeControlPointAtIndex(ssize_t index) {
    if (index >= 0 && index < count()) {
        _controlPoints.erase(_controlPoints.begin() + index);
    }
}

Vec2 PointArray::getControlPointAtIndex(ssize_t index) const {
    // An empty array yields Vec2::ZERO, because count() - 1 would give an empty clamp range.
    if (_controlPoints.empty()) {
        return Vec2::ZERO;
    }
    // For example, index 9 on three points returns the last point, at index 2.
    index = std::clamp<ssize_t>(index, 0, count() - 1);
    return _controlPoints[static_cast<size_t>(index)];
}

// Returns a new autoreleased array with the points in reverse order, or null if allocation fails.
// The original is unchanged.
PointArray* PointArray::reverse() const {
    auto* copy = new (std::nothrow) PointArray();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->_controlPoints.assign(_controlPoints.rbegin(), _controlPoints.rend());
    copy->autorelease();
    return copy;
}

PointArray* PointArray::clone() const {
    auto* copy = new (std::nothrow) PointArray();
    if (copy == nullptr) {
        return nullptr;
    }
    // Copies the points into the new array, which is autoreleased like reverse's result.
    copy->_controlPoints = _controlPoints;
    copy->autorelease();
    return copy;
}

}  // namespace kiln
