/*
 * Builds each joint kind through `PhysicsJoint::make`. `make` allocates the joint, runs the base
 * `init`, then calls a build lambda that adds the kind's library constraints through the joint's
 * info. On any failure, `make` takes the joint off the bodies' joint lists and deletes it. Every
 * accessor maps one property to a `Param` or `PointParam` of the info.
 */
#include "physics/PhysicsJoints.h"

#include <cmath>
#include <new>

#include "core/Log.h"
#include "physics/PhysicsBody.h"
#include "physics/chipmunk/PhysicsBodyInfo.h"
#include "physics/chipmunk/PhysicsJointInfo.h"
#include "scene/Node.h"

namespace kiln {

using Param = PhysicsJointInfo::Param;
using PointParam = PhysicsJointInfo::PointParam;

// `T` must be default-constructible here; each kind calls this from its own `construct`.
template <typename T, typename Build>
T* PhysicsJoint::make(PhysicsBody* a, PhysicsBody* b, Build&& build) {
    auto* joint = new (std::nothrow) T();
    if (!joint) {
        return nullptr;
    }
    // The build step runs only after `init` succeeded, so the lambda can rely on both bodies and
    // their library bodies being present.
    if (joint->init(a, b) && build(*joint, *a->getInfo(), *b->getInfo())) {
        return joint;
    }
    // A failed joint leaves no trace on the bodies it was listed by.
    if (joint->_bodyA) {
        // `_bodyA` and `_bodyB` are set only after `init` made the info, so null here means no
        // body lists the joint.
        joint->_bodyA->removeJoint(joint);
    }
    if (joint->_bodyB) {
        joint->_bodyB->removeJoint(joint);
    }
    // The destructor notifies watchers and frees whatever constraints the build step had already
    // added.
    delete joint;
    return nullptr;
}

namespace {

// Anchors are local to each body and are turned into world points before measuring. For example,
// with unrotated bodies at (0,0) and (3,4) and both anchors at (0,0), the result is 5.
float anchorDistance(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2) {
    return a->local2World(anchr1).distance(b->local2World(anchr2));
}

} // namespace

PhysicsJointFixed* PhysicsJointFixed::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr) {
    // Both nodes move to the anchor, so both must be there.
    if (!a || !b || !a->getNode() || !b->getNode()) {
        return nullptr;
    }
    // A NaN or infinite anchor would be written into both node positions, so it is rejected first.
    if (!std::isfinite(anchr.x) || !std::isfinite(anchr.y)) {
        log("PhysicsJoint: no fixed joint made: its anchor must be finite");
        return nullptr;
    }
    return make<PhysicsJointFixed>(a, b, [&](PhysicsJointFixed& joint, PhysicsBodyInfo& ia, PhysicsBodyInfo& ib) {
        // Both nodes are moved onto the anchor before the constraints are added, so the pivot
        // starts with no offset between the bodies.
        a->getNode()->setPosition(anchr);
        b->getNode()->setPosition(anchr);
        // A pivot pins the position, and a gear with phase 0 and ratio 1 keeps the relative angle.
        if (!joint._info->addPivot(ia, ib, anchr) || !joint._info->addGear(ia, ib, 0, 1)) {
            return false;
        }
        // Fixed bodies never collide with each other.
        joint._collisionEnable = false;
        return true;
    });
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot) {
    return make<PhysicsJointPin>(a, b, [&](PhysicsJointPin& joint, PhysicsBodyInfo& ia, PhysicsBodyInfo& ib) {
        return joint._info->addPivot(ia, ib, pivot);
    });
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2, float min, float max) {
    return make<PhysicsJointLimit>(a, b, [&](PhysicsJointLimit& joint, PhysicsBodyInfo& ia, PhysicsBodyInfo& ib) {
        // Distances between `min` and `max` are allowed; the library reads this from its slide
        // constraint.
        return joint._info->addSlide(ia, ib, anchr1, anchr2, min, max);
    });
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2) {
    // `anchorDistance` dereferences both bodies before `make` can reject them, so null is checked
    // here.
    if (!a || !b) {
        return nullptr;
    }
    // The range runs from 0 up to the present anchor distance: anchors 5 apart give [0, 5], so the
    // bodies may come closer but not move further apart.
    return construct(a, b, anchr1, anchr2, 0.0f, anchorDistance(a, b, anchr1, anchr2));
}

// The slide accessors read and write the first constraint through `SLIDE_*` keys.
Vec2 PhysicsJointLimit::getAnchr1() const { return _info->getPoint(PointParam::SLIDE_ANCHOR_A); }
void PhysicsJointLimit::setAnchr1(const Vec2& anchr) { _info->setPoint(PointParam::SLIDE_ANCHOR_A, anchr); }
Vec2 PhysicsJointLimit::getAnchr2() const { return _info->getPoint(PointParam::SLIDE_ANCHOR_B); }
void PhysicsJointLimit::setAnchr2(const Vec2& anchr) { _info->setPoint(PointParam::SLIDE_ANCHOR_B, anchr); }
float PhysicsJointLimit::getMin() const { return _info->get(Param::SLIDE_MIN); }
void PhysicsJointLimit::setMin(float min) { _info->set(Param::SLIDE_MIN, min); }
float PhysicsJointLimit::getMax() const { return _info->get(Param::SLIDE_MAX); }
void PhysicsJointLimit::setMax(float max) { _info->set(Param::SLIDE_MAX, max); }

PhysicsJointDistance* PhysicsJointDistance::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                      const Vec2& anchr2) {
    return make<PhysicsJointDistance>(a, b,
                                      [&](PhysicsJointDistance& joint, PhysicsBodyInfo& ia, PhysicsBodyInfo& ib) {
                                          // No length is passed; the library takes it from the
                                          // anchors, and `getDistance` reads it back as
                                          // `PIN_DISTANCE`.
                                          return joint._info->addPin(ia, ib, anchr1, anchr2);
                                      });
}

float PhysicsJointDistance::getDistance() const { return _info->get(Param::PIN_DISTANCE); }
void PhysicsJointDistance::setDistance(float distance) { _info->set(Param::PIN_DISTANCE, distance); }

PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                  const Vec2& anchr2, float stiffness, float damping) {
    return make<PhysicsJointSpring>(a, b, [&](PhysicsJointSpring& joint, PhysicsBodyInfo& ia, PhysicsBodyInfo& ib) {
        // The rest length is the present anchor distance. It is measured inside the lambda, so
        // null bodies are already rejected by `init`.
        return joint._info->addSpring(ia, ib, anchr1, anchr2, anchorDistance(a, b, anchr1, anchr2), stiffness,
                                      damping);
    });
}

// The spring accessors use the `SPRING_*` keys of the first constraint.
Vec2 PhysicsJointSpring::getAnchr1() const { return _info->getPoint(PointParam::SPRING_ANCHOR_A); }
void PhysicsJointSpring::setAnchr1(const Vec2& anchr) { _info->setPoint(PointParam::SPRING_ANCHOR_A, anchr); }
Vec2 PhysicsJointSpring::getAnchr2() const { return _info->getPoint(PointParam::SPRING_ANCHOR_B); }
void PhysicsJointSpring::setAnchr2(const Vec2& anchr) { _info->setPoint(PointParam::SPRING_ANCHOR_B, anchr); }
float PhysicsJointSpring::getRestLength() const { return _info->get(Param::SPRING_REST_LENGTH); }
void PhysicsJointSpring::setRestLength(float restLength) { _info->set(Param::SPRING_REST_LENGTH, restLength); }
float PhysicsJointSpring::getStiffness() const { return _info->get(Param::SPRING_STIFFNESS); }
void PhysicsJointSpring::setStiffness(float stiffness) { _info->set(Param::SPRING_STIFFNESS, stiffness); }
float PhysicsJointSpring::getDamping() const { return _info->get(Param::SPRING_DAMPING); }
void PhysicsJointSpring::setDamping(float damping) { _info->set(Param::SPRING_DAMPING, damping); }

PhysicsJointGroove* PhysicsJointGroove::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                                  const Vec2& grooveB, const Vec2& anchr2) {
    return make<PhysicsJointGroove>(a, b, [&](PhysicsJointGroove& joint, PhysicsBodyInfo& ia, PhysicsBodyInfo& ib) {
        // Groove ends are given in body A's space and the anchor in body B's space.
        return joint._info->addGroove(ia, ib, grooveA, grooveB, anchr2);
    });
}

Vec2 PhysicsJointGroove::getGrooveA() const { return _info->getPoint(PointParam::GROOVE_A); }
void PhysicsJointGroove::setGrooveA(const Vec2& groove) { _info->setPoint(PointParam::GROOVE_A, groove); }
Vec2 PhysicsJointGroove::getGrooveB() const { return _info->getPoint(PointParam::GROOVE_B); }
void PhysicsJointGroove::setGrooveB(const Vec2& groove) { _info->setPoint(PointParam::GROOVE_B, groove); }
Vec2 PhysicsJointGroove::getAnchr2() const { return _info->getPoint(PointParam::GROOVE_ANCHOR_B); }
void PhysicsJointGroove::setAnchr2(const Vec2& anchr) { _info->setPoint(PointParam::GROOVE_ANCHOR_B, anchr); }

PhysicsJointRotarySpring* PhysicsJointRotarySpring::construct(PhysicsBody* a, PhysicsBody* b, float stiffness,
                                                              float damping) {
    return make<PhysicsJointRotarySpring>(
        a, b, [&](PhysicsJointRotarySpring& joint, PhysicsBodyInfo& ia, PhysicsBodyInfo& ib) {
            // The rest angle is B's angle minus A's angle: with A at 0.5 and B at 1.5 it is 1.0,
            // so the spring starts with no torque.
            const float rest = static_cast<float>(ib.getAngle() - ia.getAngle());
            return joint._info->addRotarySpring(ia, ib, rest, stiffness, damping);
        });
}

float PhysicsJointRotarySpring::getRestAngle() const { return _info->get(Param::ROTARY_SPRING_REST_ANGLE); }
void PhysicsJointRotarySpring::setRestAngle(float restAngle) { _info->set(Param::ROTARY_SPRING_REST_ANGLE, restAngle); }
float PhysicsJointRotarySpring::getStiffness() const { return _info->get(Param::ROTARY_SPRING_STIFFNESS); }
void PhysicsJointRotarySpring::setStiffness(float stiffness) { _info->set(Param::ROTARY_SPRING_STIFFNESS, stiffness); }
float PhysicsJointRotarySpring::getDamping() const { return _info->get(Param::ROTARY_SPRING_DAMPING); }
void PhysicsJointRotarySpring::setDamping(float damping) { _info->set(Param::ROTARY_SPRING_DAMPING, damping); }

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b, float min, float max) {
    return make<PhysicsJointRotaryLimit>(
        a, b, [&](PhysicsJointRotaryLimit& joint, PhysicsBodyInfo& ia, PhysicsBodyInfo& ib) {
            // Angles between `min` and `max` are allowed.
            return joint._info->addRotaryLimit(ia, ib, min, max);
        });
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b) {
    // With min and max both 0, the relative angle is held at zero.
    return construct(a, b, 0.0f, 0.0f);
}

float PhysicsJointRotaryLimit::getMin() const { return _info->get(Param::ROTARY_LIMIT_MIN); }
void PhysicsJointRotaryLimit::setMin(float min) { _info->set(Param::ROTARY_LIMIT_MIN, min); }
float PhysicsJointRotaryLimit::getMax() const { return _info->get(Param::ROTARY_LIMIT_MAX); }
void PhysicsJointRotaryLimit::setMax(float max) { _info->set(Param::ROTARY_LIMIT_MAX, max); }

PhysicsJointRatchet* PhysicsJointRatchet::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet) {
    return make<PhysicsJointRatchet>(a, b, [&](PhysicsJointRatchet& joint, PhysicsBodyInfo& ia, PhysicsBodyInfo& ib) {
        // The ratchet's moving angle is exposed as `RATCHET_ANGLE` next to its phase and step.
        return joint._info->addRatchet(ia, ib, phase, ratchet);
    });
}

float PhysicsJointRatchet::getAngle() const { return _info->get(Param::RATCHET_ANGLE); }
void PhysicsJointRatchet::setAngle(float angle) { _info->set(Param::RATCHET_ANGLE, angle); }
float PhysicsJointRatchet::getPhase() const { return _info->get(Param::RATCHET_PHASE); }
void PhysicsJointRatchet::setPhase(float phase) { _info->set(Param::RATCHET_PHASE, phase); }
float PhysicsJointRatchet::getRatchet() const { return _info->get(Param::RATCHET_RATCHET); }
void PhysicsJointRatchet::setRatchet(float ratchet) { _info->set(Param::RATCHET_RATCHET, ratchet); }

PhysicsJointGear* PhysicsJointGear::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio) {
    return make<PhysicsJointGear>(a, b, [&](PhysicsJointGear& joint, PhysicsBodyInfo& ia, PhysicsBodyInfo& ib) {
        // `ratio` relates the two bodies' angular velocities, and `phase` offsets their angles.
        return joint._info->addGear(ia, ib, phase, ratio);
    });
}

float PhysicsJointGear::getPhase() const { return _info->get(Param::GEAR_PHASE); }
void PhysicsJointGear::setPhase(float phase) { _info->set(Param::GEAR_PHASE, phase); }
float PhysicsJointGear::getRatio() const { return _info->get(Param::GEAR_RATIO); }
void PhysicsJointGear::setRatio(float ratio) { _info->set(Param::GEAR_RATIO, ratio); }

PhysicsJointMotor* PhysicsJointMotor::construct(PhysicsBody* a, PhysicsBody* b, float rate) {
    return make<PhysicsJointMotor>(a, b, [&](PhysicsJointMotor& joint, PhysicsBodyInfo& ia, PhysicsBodyInfo& ib) {
        // `rate` is read back as `MOTOR_RATE`.
        return joint._info->addMotor(ia, ib, rate);
    });
}

float PhysicsJointMotor::getRate() const { return _info->get(Param::MOTOR_RATE); }
void PhysicsJointMotor::setRate(float rate) { _info->set(Param::MOTOR_RATE, rate); }

} // namespace kiln
