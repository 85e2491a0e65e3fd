/*
 * Builds bodies and keeps their shape list, mass, moment and collision filter in step with the
 * library body held in _info. Factories make an autoreleased body, run init to create _info from
 * the starting mass and moment, then add shapes; the edge factories also make the body static.
 * Adding or removing a shape adjusts area, mass and moment and mirrors the change into the body's
 * world when it has one. Mass changes go through updateMass, which keeps the counter-gravity force
 * of a gravity-off body matched to the new mass.
 */
#include "physics/PhysicsBody.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsShapeCircle.h"
#include "physics/PhysicsShapeEdge.h"
#include "physics/PhysicsShapePolygon.h"
#include "physics/PhysicsWorld.h"
#include "physics/chipmunk/PhysicsBodyInfo.h"
#include "physics/chipmunk/PhysicsShapeInfo.h"

namespace kiln {

namespace {

template <typename Setup>
PhysicsBody* makeBody(PhysicsBody* body, Setup&& setup) {
    if (!body) {
        return nullptr;
    }
    setup(*body);
    return body;
}

} // namespace

PhysicsBody::PhysicsBody() = default;

PhysicsBody::~PhysicsBody() {
    // Joints die with their body; one still listed by a world leaves it first.
    std::vector<PhysicsJoint*> joints = _joints;
    // Walks a copy so the loop is unaffected if destroying a joint edits _joints.
    for (PhysicsJoint* joint : joints) {
        PhysicsJoint::destroy(joint);
    }
    _joints.clear();
    // Shapes that outlive the body must not keep its library body.
    for (PhysicsShape* shape : _shapes) {
        shape->_body = nullptr;
        shape->getInfo()->setBody(nullptr);
    }
    delete _info;
}

bool PhysicsBody::init() {
    // init fails only when the library body cannot be made; the mass and moment passed are the
    // field defaults unless a create overload set them first.
    _info = PhysicsBodyInfo::create(_mass, _moment);
    return _info != nullptr;
}

PhysicsBody* PhysicsBody::create() {
    return createAutoreleased(new (std::nothrow) PhysicsBody(), &PhysicsBody::init);
}

PhysicsBody* PhysicsBody::create(float mass) {
    return createAutoreleased(new (std::nothrow) PhysicsBody(), [&](PhysicsBody* body) {
        // Clearing _massDefault makes later shape masses add to this mass instead of replacing it.
        body->_mass = mass;
        body->_massDefault = false;
        return body->init();
    });
}

PhysicsBody* PhysicsBody::create(float mass, float moment) {
    return createAutoreleased(new (std::nothrow) PhysicsBody(), [&](PhysicsBody* body) {
        body->_mass = mass;
        body->_massDefault = false;
        body->_moment = moment;
        body->_momentDefault = false;
        return body->init();
    });
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    return makeBody(create(), [&](PhysicsBody& b) { b.addShape(PhysicsShapeCircle::create(radius, material, offset)); });
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    return makeBody(create(), [&](PhysicsBody& b) { b.addShape(PhysicsShapeBox::create(size, material, offset)); });
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                        const Vec2& offset) {
    return makeBody(create(),
                    [&](PhysicsBody& b) { b.addShape(PhysicsShapePolygon::create(points, count, material, offset)); });
}

PhysicsBody* PhysicsBody::createStatic(PhysicsShape* shape) {
    PhysicsBody* body = create();
    if (body) {
        body->addShape(shape);
        // Static by type for the library, which has no infinite-mass moving body.
        body->_dynamic = false;
        body->_info->setStatic(true);
    }
    return body;
}

PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& a, const Vec2& b, const PhysicsMaterial& material,
                                            float border) {
    return createStatic(PhysicsShapeEdgeSegment::create(a, b, material, border));
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        const Vec2& offset) {
    return createStatic(PhysicsShapeEdgeBox::create(size, material, border, offset));
}

PhysicsBody* PhysicsBody::createEdgePolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                            float border) {
    return createStatic(PhysicsShapeEdgePolygon::create(points, count, material, border));
}

PhysicsBody* PhysicsBody::createEdgeChain(const Vec2* points, int count, const PhysicsMaterial& material,
                                          float border) {
    return createStatic(PhysicsShapeEdgeChain::create(points, count, material, border));
}

// --- shapes -------------------------------------------------------------------

PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape, bool addMassAndMoment) {
    if (!shape) {
        return nullptr;
    }
    // Adding the same shape twice returns it without counting its mass again.
    if (_shapes.contains(shape)) {
        return shape;
    }
    // Moving from another body releases the shape there before it is kept here.
    shape->retain();
    shape->setBody(this);
    if (addMassAndMoment) {
        _area += shape->getArea();
        addMass(shape->getMass());
        addMoment(shape->getMoment());
    }
    if (_world) {
        _world->addShape(shape);
    }
    _shapes.pushBack(shape);
    // Balances the retain above, which kept the shape alive while setBody detached it from an
    // earlier body.
    shape->release();
    return shape;
}

void PhysicsBody::removeShape(PhysicsShape* shape, bool reduceMassAndMoment) {
    if (!shape || !_shapes.contains(shape)) {
        return;
    }
    if (reduceMassAndMoment) {
        _area -= shape->getArea();
        addMass(-shape->getMass());
        addMoment(-shape->getMoment());
    }
    shape->_body = nullptr;
    if (_world) {
        _world->removeShape(shape);
    }
    shape->getInfo()->setBody(nullptr);
    _shapes.eraseObject(shape);
}

void PhysicsBody::removeShape(int tag, bool reduceMassAndMoment) {
    if (PhysicsShape* shape = getShape(tag)) {
        removeShape(shape, reduceMassAndMoment);
    }
}

void PhysicsBody::removeAllShapes(bool reduceMassAndMoment) {
    Vector<PhysicsShape*> shapes = _shapes;  // keeps them alive through the loop
    for (PhysicsShape* shape : shapes) {
        removeShape(shape, reduceMassAndMoment);
    }
    _shapes.clear();
}

// With duplicate tags the first shape added wins; null when no shape has the tag.
PhysicsShape* PhysicsBody::getShape(int tag) const {
    for (PhysicsShape* shape : _shapes) {
        if (shape->getTag() == tag) {
            return shape;
        }
    }
    return nullptr;
}

// --- mass and moment --------------------------------------------------------------

void PhysicsBody::addMass(float mass) {
    // Worked case: a fresh body holds the placeholder mass 1; adding 2 replaces it (2), adding 3
    // more gives 5, and adding -5 would reach 0, so the mass falls back to the placeholder 1 and
    // the next positive mass replaces it again.
    const float old = _mass;
    // Infinite mass is sticky: density becomes infinite as well, and later finite additions leave
    // the sum infinite.
    if (mass == PHYSICS_INFINITY) {
        _mass = PHYSICS_INFINITY;
        _massDefault = false;
        _density = PHYSICS_INFINITY;
    } else if (mass == -PHYSICS_INFINITY || std::isnan(mass)) {
        return;
    } else {
        if (_massDefault) {
            _mass = 0.0f;
            _massDefault = false;
        }
        if (_mass + mass > 0.0f) {
            _mass += mass;
        } else {
            _mass = 1.0f;
            _massDefault = true;
        }
        // Density is mass per shape area, 0 while the body has no area.
        _density = _area > 0.0f ? _mass / _area : 0.0f;
    }
    // Static bodies keep the value but skip the library; setDynamic pushes _mass when the body
    // becomes dynamic.
    if (_dynamic) {
        updateMass(old, _mass);
    }
}

void PhysicsBody::setMass(float mass) {
    // Written as !(mass > 0) so NaN is rejected along with zero and negatives.
    if (!(mass > 0.0f)) {
        return;
    }
    const float old = _mass;
    _mass = mass;
    _massDefault = false;
    _density = mass == PHYSICS_INFINITY ? PHYSICS_INFINITY : (_area > 0.0f ? mass / _area : 0.0f);
    if (_dynamic) {
        updateMass(old, mass);
    }
}

void PhysicsBody::updateMass(float oldMass, float newMass) {
    // Only a dynamic, gravity-off body in a world carries the counter-gravity force.
    const bool compensated = _dynamic && !_gravityEnabled && _world;
    // Example: gravity (0,-10) and mass 2 hold a standing (0,20); going to mass 3 first applies
    // (0,-20) to cancel it, then (0,30).
    if (compensated) {
        applyGravityForce(oldMass, 1.0f);
    }
    _info->setMass(newMass);
    if (compensated) {
        applyGravityForce(newMass, -1.0f);
    }
}

void PhysicsBody::applyGravityForce(float mass, float factor) {
    // Infinite or NaN mass is skipped, since gravity times it gives no finite force.
    if (_dynamic && _world && std::isfinite(mass)) {
        _info->applyForce(_world->getGravity() * (mass * factor), Vec2::ZERO);
    }
}

void PhysicsBody::addMoment(float moment) {
    if (moment == PHYSICS_INFINITY) {
        _moment = PHYSICS_INFINITY;
        _momentDefault = false;
    } else if (moment == -PHYSICS_INFINITY || std::isnan(moment)) {
        return;
    } else if (_moment != PHYSICS_INFINITY) {
        if (_momentDefault) {
            _moment = 0.0f;
            _momentDefault = false;
        }
        if (_moment + moment > 0.0f) {
            _moment += moment;
        } else {
            // Falls back to the same placeholder 200 the field starts with, marked default so the
            // next positive moment replaces it.
            _moment = 200.0f;
            _momentDefault = true;
        }
    }
    // With rotation off or a static body the library keeps its own moment; setRotationEnable and
    // setDynamic push _moment later.
    if (_rotationEnabled && _dynamic) {
        _info->setMoment(_moment);
    }
}

void PhysicsBody::setMoment(float moment) {
    // Unlike setMass, any value is stored here, including zero and negatives.
    _moment = moment;
    _momentDefault = false;
    // The library keeps its last moment when this one is not above 0.
    if (_rotationEnabled && _dynamic) {
        _info->setMoment(moment);
    }
}

// --- collision filter ---------------------------------------------------------------

void PhysicsBody::setCategoryBitmask(int bitmask) {
    for (PhysicsShape* shape : _shapes) {
        shape->setCategoryBitmask(bitmask);
    }
}

// The filter is kept per shape; these getters read the first shape and return fixed fallbacks for
// a body with no shapes, so a body whose shapes differ reports only the first.
int PhysicsBody::getCategoryBitmask() const { return _shapes.empty() ? -1 : _shapes.front()->getCategoryBitmask(); }

void PhysicsBody::setContactTestBitmask(int bitmask) {
    for (PhysicsShape* shape : _shapes) {
        shape->setContactTestBitmask(bitmask);
    }
}

int PhysicsBody::getContactTestBitmask() const {
    return _shapes.empty() ? 0 : _shapes.front()->getContactTestBitmask();
}

void PhysicsBody::setCollisionBitmask(int bitmask) {
    for (PhysicsShape* shape : _shapes) {
        shape->setCollisionBitmask(bitmask);
    }
}

int PhysicsBody::getCollisionBitmask() const { return _shapes.empty() ? -1 : _shapes.front()->getCollisionBitmask(); }

void PhysicsBody::setGroup(int group) {
    for (PhysicsShape* shape : _shapes) {
        shape->setGroup(group);
    }
}

int PhysicsBody::getGroup() const { return _shapes.empty() ? 0 : _shapes.front()->getGroup(); }

// --- world and joints ----------------------------------------------------------------

void PhysicsBody::removeFromWorld() {
    if (_world) {
        _world->removeBody(this);
    }
}

void PhysicsBody::removeJoint(PhysicsJoint* joint) {
    // Only the first entry for the joint is removed; a joint not listed is ignored.
    auto it = std::find(_joints.begin(), _joints.end(), joint);
    if (it != _joints.end()) {
        _joints.erase(it);
    }
}

} // namespace kiln
