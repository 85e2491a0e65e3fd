/*
 * Builds a circle through the library glue and takes its area and moment from the radius and
 * offset the glue reports back. Scaling is uniform: any axis request sets both pending scales.
 * update then resizes radius and offset by the ratio of the new scale to the old.
 */
#include "physics/PhysicsShapeCircle.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "physics/chipmunk/PhysicsShapeInfo.h"

namespace kiln {

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    return createAutoreleased(new (std::nothrow) PhysicsShapeCircle(),
                              [&](PhysicsShapeCircle* shape) { return shape->init(radius, material, offset); });
}

bool PhysicsShapeCircle::init(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    if (!PhysicsShape::init(Type::CIRCLE) || !_info->addCircle(radius, offset)) {
        return false;
    }
    finishSolid(material);
    return true;
}

float PhysicsShapeCircle::calculateArea(float radius) { return PhysicsShapeInfo::areaForCircle(radius); }

float PhysicsShapeCircle::calculateMoment(float mass, float radius, const Vec2& offset) {
    // An infinite mass gives an infinite moment without asking the library.
    return mass == PHYSICS_INFINITY ? PHYSICS_INFINITY : PhysicsShapeInfo::momentForCircle(mass, radius, offset);
}

float PhysicsShapeCircle::calculateArea() { return calculateArea(getRadius()); }

float PhysicsShapeCircle::calculateDefaultMoment() { return calculateMoment(_mass, getRadius(), getOffset()); }

float PhysicsShapeCircle::getRadius() const { return _info->getCircleRadius(); }

Vec2 PhysicsShapeCircle::getOffset() { return _info->getCircleOffset(); }

void PhysicsShapeCircle::setScale(float scale) {
    if (_scaleX == scale) {
        return;
    }
    _newScaleX = _newScaleY = scale;
    _dirty = true;
}

void PhysicsShapeCircle::setScale(float scaleX, float /*scaleY*/) { setScale(scaleX); }

void PhysicsShapeCircle::update(float delta) {
    if (_dirty) {
        // The absolute value keeps the radius positive under a mirror. For example, going from
        // scale 2 to -1 gives a factor of 0.5, which halves both the radius and the offset.
        const float factor = std::fabs(_newScaleX / _scaleX);
        if (usableFactor(factor)) {
            // A non-finite or zero factor leaves the geometry alone, but the base update still
            // records the new scale.
            _info->setCircle(getRadius() * factor, getOffset() * factor);
        }
    }
    PhysicsShape::update(delta);
}

} // namespace kiln
