// The body's forces, switches, placement and its coupling with its node.
#include <algorithm>
#include <cmath>

#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"
#include "physics/chipmunk/PhysicsBodyInfo.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace kiln {

// --- forces and motion ------------------------------------------------------------------

void PhysicsBody::applyForce(const Vec2& force) { applyForce(force, Vec2::ZERO); }

void PhysicsBody::applyForce(const Vec2& force, const Vec2& offset) {
    if (_dynamic && _mass != PHYSICS_INFINITY) {
        _info->applyForce(force, offset);
    }
}

void PhysicsBody::resetForces() {
    _info->resetForces();
    // After the clear, a gravity-off dynamic body gets its counter-gravity back: gravity (0,-10)
    // and mass 2 give a force of (0,20).
    if (_world && _dynamic && !_gravityEnabled && _mass != PHYSICS_INFINITY) {
        applyForce(-_world->getGravity() * _mass);
    }
}

void PhysicsBody::applyImpulse(const Vec2& impulse) { applyImpulse(impulse, Vec2::ZERO); }

void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& offset) { _info->applyImpulse(impulse, offset); }

void PhysicsBody::applyTorque(float torque) { _info->setTorque(torque); }

void PhysicsBody::setVelocity(const Vec2& velocity) {
    if (!_dynamic) {
        return;
    }
    // Waking comes first so a resting body is not left asleep with a new velocity.
    _info->activate();
    _info->setVelocity(velocity);
}

Vec2 PhysicsBody::getVelocity() { return _info->getVelocity(); }

void PhysicsBody::setAngularVelocity(float velocity) {
    if (!_dynamic) {
        return;
    }
    _info->activate();
    _info->setAngularVelocity(velocity);
}

float PhysicsBody::getAngularVelocity() { return _info->getAngularVelocity(); }
Vec2 PhysicsBody::getVelocityAtLocalPoint(const Vec2& point) { return _info->getVelocityAtLocalPoint(point); }
Vec2 PhysicsBody::getVelocityAtWorldPoint(const Vec2& point) { return _info->getVelocityAtWorldPoint(point); }
void PhysicsBody::setVelocityLimit(float limit) { _info->setVelocityLimit(limit); }
float PhysicsBody::getVelocityLimit() { return _info->getVelocityLimit(); }
void PhysicsBody::setAngularVelocityLimit(float limit) { _info->setAngularVelocityLimit(limit); }
float PhysicsBody::getAngularVelocityLimit() { return _info->getAngularVelocityLimit(); }
Vec2 PhysicsBody::getForce() const { return _info->getForce(); }
float PhysicsBody::getTorque() const { return _info->getTorque(); }

void PhysicsBody::setLinearDamping(float damping) {
    _linearDamping = damping;
    // Damping is applied in update only while either value is nonzero.
    _isDamping = _linearDamping != 0.0f || _angularDamping != 0.0f;
}

void PhysicsBody::setAngularDamping(float damping) {
    _angularDamping = damping;
    _isDamping = _linearDamping != 0.0f || _angularDamping != 0.0f;
}

// --- switches -----------------------------------------------------------------------

void PhysicsBody::setGravityEnable(bool enable) {
    if (_gravityEnabled == enable) {
        return;
    }
    _gravityEnabled = enable;
    if (_world) {
        // Turning gravity on cancels the counter-gravity with gravity times mass; turning it off
        // adds minus gravity times mass. applyGravityForce skips static bodies.
        applyGravityForce(_mass, enable ? 1.0f : -1.0f);
    }
}

void PhysicsBody::setDynamic(bool dynamic) {
    if (_dynamic == dynamic) {
        return;
    }
    _dynamic = dynamic;
    if (dynamic) {
        // The library got no mass or moment updates while static, so the cached ones are pushed
        // here; an infinite moment keeps rotation locked.
        _info->setStatic(false);
        _info->setMass(_mass);
        _info->setMoment(_rotationEnabled ? _moment : PHYSICS_INFINITY);
        if (_world) {
            if (!_gravityEnabled) {
                // Static bodies carry no counter-gravity, so a gravity-off body gets it back on
                // becoming dynamic.
                applyGravityForce(_mass, -1.0f);
            }
            _world->syncBody(this);
        }
    } else {
        // Fixed first, then out of the space: a fixed body joined to a moving
        // one is an ordinary joint, which stays in the simulation.
        _info->setStatic(true);
        if (_world) {
            _world->syncBody(this);
        }
        // The body is woken, its velocities zeroed and its forces cleared; resetForces adds no
        // counter-gravity since _dynamic is now false.
        _info->activate();
        _info->setVelocity(Vec2::ZERO);
        _info->setAngularVelocity(0.0f);
        resetForces();
    }
}

void PhysicsBody::setRotationEnable(bool enable) {
    if (_rotationEnabled == enable) {
        return;
    }
    // An infinite moment in the library stops rotation while _moment keeps the value for
    // re-enabling.
    _info->setMoment(enable ? _moment : PHYSICS_INFINITY);
    _rotationEnabled = enable;
}

void PhysicsBody::setEnable(bool enable) {
    if (_enabled == enable) {
        return;
    }
    _enabled = enable;
    if (_world) {
        if (enable) {
            // Without a world only the flag changes.
            _world->addBodyOrDelay(this);
        } else {
            _world->removeBodyOrDelay(this);
        }
    }
}

void PhysicsBody::setResting(bool rest) const {
    if (rest && !_info->isSleeping()) {
        _info->sleep();
    } else if (!rest && _info->isSleeping()) {
        _info->activate();
    }
}

bool PhysicsBody::isResting() const { return _info->isSleeping(); }

// --- placement ----------------------------------------------------------------------

void PhysicsBody::setPosition(const Vec2& position) { _info->setPosition(position + _positionOffset); }

Vec2 PhysicsBody::getPosition() const { return _info->getPosition() - _positionOffset; }

void PhysicsBody::setRotation(float rotation) {
    const float degrees = rotation + _rotationOffset;
    // Degrees to radians with the sign flipped, so the library angle runs the opposite way: 90
    // degrees with no offset becomes about -1.5708.
    const float radians = static_cast<float>(degrees * -0.017453292519943295);
    _info->setAngle(radians);
}

float PhysicsBody::getRotation() const {
    // The inverse of setRotation, with the offset removed after conversion.
    return static_cast<float>(_info->getAngle() * -57.29577951308232) - _rotationOffset;
}

void PhysicsBody::setPositionOffset(const Vec2& offset) {
    if (offset.equals(_positionOffset)) {
        return;
    }
    // The position callers see is kept across the change; only the library position moves by the
    // offset difference.
    const Vec2 position = getPosition();
    _positionOffset = offset;
    setPosition(position);
}

void PhysicsBody::setRotationOffset(float rotation) {
    // Changes of 0.5 degrees or less are ignored; larger ones keep the visible rotation and move
    // the library angle.
    if (std::fabs(rotation - _rotationOffset) <= 0.5f) {
        return;
    }
    const float current = getRotation();
    _rotationOffset = rotation;
    setRotation(current);
}

Vec2 PhysicsBody::world2Local(const Vec2& point) { return _info->world2Local(point); }

Vec2 PhysicsBody::local2World(const Vec2& point) { return _info->local2World(point); }

// Scale is handed to every shape; the body itself stores none.
void PhysicsBody::setScale(float scale) {
    for (PhysicsShape* shape : _shapes) {
        shape->setScale(scale);
    }
}

void PhysicsBody::setScale(float scaleX, float scaleY) {
    for (PhysicsShape* shape : _shapes) {
        shape->setScale(scaleX, scaleY);
    }
}

void PhysicsBody::setScaleX(float scaleX) {
    for (PhysicsShape* shape : _shapes) {
        shape->setScaleX(scaleX);
    }
}

void PhysicsBody::setScaleY(float scaleY) {
    for (PhysicsShape* shape : _shapes) {
        shape->setScaleY(scaleY);
    }
}

// --- body to node -------------------------------------------------------------------

void PhysicsBody::update(float delta) {
    if (!_node) {
        return;
    }
    for (PhysicsShape* shape : _shapes) {
        shape->update(delta);
    }

    // Mirror of Node::updatePhysicsBodyPosition: the scene-space body position goes through world
    // space into the parent's space.
    Scene* scene = _world ? &_world->getScene() : nullptr;
    Node* parent = _node->getParent();
    Vec2 position = getPosition();
    if (parent && scene && parent != scene) {
        position = parent->convertToNodeSpace(scene->convertToWorldSpace(position));
    }
    float rotation = getRotation();
    // Subtracts ancestor rotations up to the scene, undoing the sum
    // Node::updatePhysicsBodyRotation sends to the body.
    for (Node* ancestor = parent; ancestor && ancestor != scene; ancestor = ancestor->getParent()) {
        rotation -= ancestor->getRotation();
    }

    // While these are set, Node::physicsFollowsPosition and physicsFollowsRotation read false;
    // both are cleared right after the node is moved.
    _positionResetTag = true;
    _rotationResetTag = true;
    _node->setPosition(position);
    _node->setRotation(rotation);
    _positionResetTag = false;
    _rotationResetTag = false;

    if (_isDamping && _dynamic && !_info->isSleeping()) {
        // Per-update factor 1 - damping*delta clamped to [0,1]: damping 0.5 at delta 0.1 keeps 95%
        // of the speed, while damping 20 would give -1 and stops the body.
        const float linear = std::clamp(1.0f - _linearDamping * delta, 0.0f, 1.0f);
        const float angular = std::clamp(1.0f - _angularDamping * delta, 0.0f, 1.0f);
        _info->scaleVelocities(linear, angular);
    }
}

} // namespace kiln
