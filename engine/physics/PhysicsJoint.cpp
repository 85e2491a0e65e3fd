/*
 * Holds the behaviour shared by every joint kind. `init` checks both bodies and adds the joint to
 * each body's joint list. `setEnable` adds the joint to its world or removes it, through the
 * world's add-or-delay calls. `destroy` goes through the world when one lists the joint, and
 * otherwise deletes it directly.
 */
#include "physics/PhysicsJoint.h"

#include "physics/PhysicsBody.h"
#include "physics/PhysicsObjectWatch.h"
#include "physics/PhysicsWorld.h"
#include "physics/chipmunk/PhysicsJointInfo.h"

namespace kiln {

PhysicsJoint::~PhysicsJoint() {
    // Watchers are told the joint is gone before its library constraints are freed.
    physicsObjectGone(this);
    delete _info;
}

bool PhysicsJoint::init(PhysicsBody* a, PhysicsBody* b) {
    // Scripts can pass anything: a missing or repeated body makes no joint.
    if (!a || !b || a == b || !a->getInfo() || !b->getInfo()) {
        return false;
    }
    // The info is made before the bodies are stored, so on failure `_bodyA` and `_bodyB` stay null
    // and neither body lists the joint.
    _info = PhysicsJointInfo::create(this);
    if (!_info) {
        return false;
    }
    _bodyA = a;
    a->_joints.push_back(this);
    _bodyB = b;
    b->_joints.push_back(this);
    return true;
}

void PhysicsJoint::setEnable(bool enable) {
    // Setting the same value again is a no-op, so the world is never asked to add or remove the
    // joint twice.
    if (_enable == enable) {
        return;
    }
    _enable = enable;
    // Outside a world only the flag changes.
    if (_world) {
        if (enable) {
            _world->addJointOrDelay(this);
        } else {
            _world->removeJointOrDelay(this);
        }
    }
}

void PhysicsJoint::removeFormWorld() {
    if (_world) {
        // Passing false takes the joint out of the world without destroying it; `destroy` passes
        // true.
        _world->removeJoint(this, false);
    }
}

void PhysicsJoint::setMaxForce(float force) { _info->setMaxForce(force); }

float PhysicsJoint::getMaxForce() const { return _info->getMaxForce(); }

void PhysicsJoint::destroy(PhysicsJoint* joint) {
    if (!joint) {
        return;
    }
    if (joint->_world) {
        joint->_world->removeJoint(joint, true);
    } else {
        PhysicsWorld::destroyJoint(joint);
    }
}

} // namespace kiln
