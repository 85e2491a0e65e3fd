/*
 * Static accessors that read and change one library contact record (an arbiter) for the engine,
 * converting between the library's double vectors and engine points. Each accessor first checks
 * for a null arbiter: getters then answer 0 or the zero vector, and setters do nothing.
 */
#include "physics/chipmunk/PhysicsContactInfo.h"

#include <chipmunk/chipmunk.h>

#include "physics/PhysicsMaterial.h"
#include "physics/chipmunk/PhysicsHelper.h"

namespace kiln {

int PhysicsContactInfo::getCount(const cpArbiter* arbiter) { return arbiter ? cpArbiterGetCount(arbiter) : 0; }

// A null arbiter or an index outside 0 to count-1 yields the zero vector and never reaches the
// library. For surface points (0,0) and (2,0) the contact returned is (1,0).
Vec2 PhysicsContactInfo::getPoint(const cpArbiter* arbiter, int index) {
    if (!arbiter || index < 0 || index >= cpArbiterGetCount(arbiter)) {
        return Vec2::ZERO;
    }
    // The library keeps a point on each surface; the contact lies between them.
    return PhysicsHelper::cpv2point(
        cpvlerp(cpArbiterGetPointA(arbiter, index), cpArbiterGetPointB(arbiter, index), 0.5));
}

Vec2 PhysicsContactInfo::getNormal(const cpArbiter* arbiter) {
    return arbiter ? PhysicsHelper::cpv2point(cpArbiterGetNormal(arbiter)) : Vec2::ZERO;
}

float PhysicsContactInfo::getRestitution(const cpArbiter* arbiter) {
    return arbiter ? static_cast<float>(cpArbiterGetRestitution(arbiter)) : 0.0f;
}

// The value passes through physicsCoefficient before the library stores it, as in setFriction
// below.
void PhysicsContactInfo::setRestitution(cpArbiter* arbiter, float restitution) {
    if (arbiter) {
        cpArbiterSetRestitution(arbiter, physicsCoefficient(restitution));
    }
}

float PhysicsContactInfo::getFriction(const cpArbiter* arbiter) {
    return arbiter ? static_cast<float>(cpArbiterGetFriction(arbiter)) : 0.0f;
}

void PhysicsContactInfo::setFriction(cpArbiter* arbiter, float friction) {
    if (arbiter) {
        cpArbiterSetFriction(arbiter, physicsCoefficient(friction));
    }
}

Vec2 PhysicsContactInfo::getSurfaceVelocity(cpArbiter* arbiter) {
    return arbiter ? PhysicsHelper::cpv2point(cpArbiterGetSurfaceVelocity(arbiter)) : Vec2::ZERO;
}

void PhysicsContactInfo::setSurfaceVelocity(cpArbiter* arbiter, const Vec2& velocity) {
    if (arbiter) {
        cpArbiterSetSurfaceVelocity(arbiter, PhysicsHelper::point2cpv(velocity));
    }
}

void PhysicsContactInfo::ignore(cpArbiter* arbiter) {
    if (arbiter) {
        cpArbiterIgnore(arbiter);
    }
}

} // namespace kiln
