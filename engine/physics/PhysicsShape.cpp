/*
 * Implements the bookkeeping that every shape kind shares. init creates the library glue, and the
 * finish helpers derive area, mass and moment from the geometry and the material. The mass and
 * moment setters keep the owning body's totals in step by taking out the old value and adding the
 * new one. Restitution and friction pass through physicsCoefficient before they reach the library.
 * Scale setters only record a pending scale, and update commits it after a subclass has rescaled
 * its geometry from the old and new values.
 */
#include "physics/PhysicsShape.h"

#include <new>

#include "physics/PhysicsBody.h"
#include "physics/chipmunk/PhysicsShapeInfo.h"

namespace kiln {

PhysicsShape::PhysicsShape() = default;

PhysicsShape::~PhysicsShape() { delete _info; }

bool PhysicsShape::init(Type type) {
    _info = PhysicsShapeInfo::create(this);
    if (!_info) {
        return false;
    }
    _type = type;
    return true;
}

void PhysicsShape::finishSolid(const PhysicsMaterial& material) {
    _area = calculateArea();
    // An infinite density gives an infinite mass directly, because an area of zero times infinity
    // would give NaN.
    _mass = material.density == PHYSICS_INFINITY ? PHYSICS_INFINITY : _area * material.density;
    // The default moment reads _mass, so the mass has to be set before this line.
    _moment = calculateDefaultMoment();
    setMaterial(material);
}

void PhysicsShape::finishEdge(const PhysicsMaterial& material) {
    _area = 0.0f;
    _mass = PHYSICS_INFINITY;
    _moment = PHYSICS_INFINITY;
    setMaterial(material);
}

void PhysicsShape::setMaterial(const PhysicsMaterial& material) {
    setDensity(material.density);
    setRestitution(material.restitution);
    setFriction(material.friction);
}

void PhysicsShape::setDensity(float density) {
    // A negative density is ignored and the old material stays. With zero area, as for edges, a
    // finite density leaves the mass as it was.
    if (density < 0.0f) {
        return;
    }
    _material.density = density;
    if (density == PHYSICS_INFINITY) {
        setMass(PHYSICS_INFINITY);
    } else if (_area > 0.0f) {
        setMass(_area * density);
    }
}

void PhysicsShape::setRestitution(float restitution) {
    restitution = physicsCoefficient(restitution);
    _material.restitution = restitution;
    _info->setElasticity(restitution);
}

void PhysicsShape::setFriction(float friction) {
    friction = physicsCoefficient(friction);
    _material.friction = friction;
    _info->setFriction(friction);
}

void PhysicsShape::setMass(float mass) {
    if (mass < 0.0f) {
        return;
    }
    if (_body) {
        // The body holds the sum of its shapes' masses, so this shape's old share comes out before
        // the new one goes in. For example, a body at 5 holding this shape at 2 ends at 6 when the
        // shape is set to 3.
        _body->addMass(-_mass);
        _body->addMass(mass);
    }
    _mass = mass;
}

void PhysicsShape::setMoment(float moment) {
    if (moment < 0.0f) {
        return;
    }
    if (_body) {
        _body->addMoment(-_moment);
        _body->addMoment(moment);
    }
    _moment = moment;
}

void PhysicsShape::setGroup(int group) {
    // Only a negative group reaches the library, which then never lets two
    // shapes of it meet; other groups are the contact filter's business.
    if (group < 0) {
        _info->setGroup(group);
    }
    _group = group;
}

bool PhysicsShape::containsPoint(const Vec2& point) const { return _info->containsPoint(point); }

void PhysicsShape::recenterPoints(Vec2* points, int count, const Vec2& center) {
    PhysicsShapeInfo::recenterPolygon(points, count);
    if (center != Vec2::ZERO) {
        for (int i = 0; i < count; ++i) {
            points[i] += center;
        }
    }
}

Vec2 PhysicsShape::getPolyonCenter(const Vec2* points, int count) {
    return PhysicsShapeInfo::centroidForPolygon(points, count);
}

void PhysicsShape::setBody(PhysicsBody* body) {
    // Passing the current body again does nothing, while a null body still detaches the shape from
    // whatever body it has.
    if (body && body == _body) {
        return;
    }
    if (_body) {
        _body->removeShape(this, true);
    }
    // Inside a locked space the library shapes follow at the world's next
    // chance (PhysicsWorld::syncShape).
    _info->setBody(body ? body->getInfo() : nullptr);
    _body = body;
}

void PhysicsShape::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
}

void PhysicsShape::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void PhysicsShape::setScaleX(float scaleX) {
    if (_scaleX == scaleX) {
        return;
    }
    // Only the pending value changes; _scaleX keeps the old scale so that update can form the
    // factor new over old.
    _newScaleX = scaleX;
    _dirty = true;
}

void PhysicsShape::setScaleY(float scaleY) {
    if (_scaleY == scaleY) {
        return;
    }
    _newScaleY = scaleY;
    _dirty = true;
}

void PhysicsShape::update(float /*delta*/) {
    if (_dirty) {
        // Subclasses rescale their geometry before calling this, while _scaleX and _scaleY still
        // hold the old scale.
        _scaleX = _newScaleX;
        _scaleY = _newScaleY;
        _dirty = false;
    }
}

} // namespace kiln
