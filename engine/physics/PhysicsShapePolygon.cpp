/*
 * Builds solid polygons from a point list shifted by the offset. The shape keeps that list as its
 * own copy and hands it to the glue. Area, moment, center and point queries all read this copy,
 * and update rescales it per axis and passes the result back to the glue. The box is a four-corner
 * polygon built around the origin and moved by the offset in init.
 */
#include "physics/PhysicsShapePolygon.h"

#include <algorithm>
#include <new>

#include "core/CreateAutoreleased.h"
#include "physics/chipmunk/PhysicsShapeInfo.h"

namespace kiln {

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                 const Vec2& offset) {
    return createAutoreleased(new (std::nothrow) PhysicsShapePolygon(),
                              [&](PhysicsShapePolygon* shape) { return shape->init(points, count, material, offset, Type::POLYGON); });
}

bool PhysicsShapePolygon::init(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset,
                               Type type) {
    // Fewer than three points cannot make a solid polygon, so init refuses them before creating
    // any glue.
    if (!points || count < 3 || !PhysicsShape::init(type)) {
        return false;
    }
    _points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The offset is built into the stored points, so every later query sees the shifted
        // coordinates.
        _points.push_back(points[i] + offset);
    }
    if (!_info->addPolygon(_points.data(), count)) {
        return false;
    }
    finishSolid(material);
    return true;
}

float PhysicsShapePolygon::calculateArea(const Vec2* points, int count) {
    // The static form returns a signed area, whose sign depends on the winding, whereas the member
    // form below always uses the positive hull area.
    return PhysicsShapeInfo::signedAreaForPolygon(points, count);
}

float PhysicsShapePolygon::calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset) {
    return mass == PHYSICS_INFINITY ? PHYSICS_INFINITY
                                    : PhysicsShapeInfo::momentForPolygon(mass, points, count, offset);
}

// A shape's own area is that of its hull: positive in either order.
float PhysicsShapePolygon::calculateArea() { return PhysicsShapeInfo::areaForPolygon(_points.data(), getPointsCount()); }

float PhysicsShapePolygon::calculateDefaultMoment() {
    return calculateMoment(_mass, _points.data(), getPointsCount(), Vec2::ZERO);
}

Vec2 PhysicsShapePolygon::getPoint(int i) const {
    return i >= 0 && i < getPointsCount() ? _points[static_cast<size_t>(i)] : Vec2::ZERO;
}

void PhysicsShapePolygon::getPoints(Vec2* outPoints) const {
    if (outPoints) {
        std::copy(_points.begin(), _points.end(), outPoints);
    }
}

Vec2 PhysicsShapePolygon::getCenter() { return PhysicsShapeInfo::centroidForPolygon(_points.data(), getPointsCount()); }

void PhysicsShapePolygon::update(float delta) {
    // The factors are ratios of new scale to old; for example, going from 1 to -2 on x gives fx =
    // -2.
    const float fx = _newScaleX / _scaleX;
    const float fy = _newScaleY / _scaleY;
    if (_dirty && usableFactor(fx) && usableFactor(fy)) {
        for (Vec2& point : _points) {
            point.x *= fx;
            point.y *= fy;
        }
        // A mirror keeps the winding by reversing the order.
        if (fx * fy < 0.0f && _points.size() > 1) {
            std::reverse(_points.begin(), _points.end());
        }
        _info->setPolygon(_points.data(), getPointsCount());
    }
    PhysicsShape::update(delta);
}

PhysicsShapeBox* PhysicsShapeBox::create(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    const float w = size.width / 2;
    const float h = size.height / 2;
    // In this order, points 0 to 1 run along the height and points 1 to 2 along the width; getSize
    // relies on that.
    const Vec2 corners[4] = {Vec2(-w, -h), Vec2(-w, h), Vec2(w, h), Vec2(w, -h)};
    return createAutoreleased(new (std::nothrow) PhysicsShapeBox(), [&](PhysicsShapeBox* shape) {
        return shape->init(corners, 4, material, offset, Type::BOX);
    });
}

Size PhysicsShapeBox::getSize() const {
    // The distances are measured on the scaled points, so the size follows the scale. A mirror's
    // reversal still leaves points 0-1 on the height and points 1-2 on the width.
    return Size(_points[1].distance(_points[2]), _points[0].distance(_points[1]));
}

} // namespace kiln
