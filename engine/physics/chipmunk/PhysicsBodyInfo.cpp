#include "physics/chipmunk/PhysicsBodyInfo.h"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "physics/chipmunk/PhysicsHelper.h"

namespace kiln {

namespace {

bool acceptableMass(float mass) { return mass > 0.0f && std::isfinite(mass); }
bool acceptableMoment(float moment) { return moment > 0.0f; }  // infinity allowed

bool finite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The library's velocity update, keeping the gathered force and torque (the
// library clears them after every step, while bodies here keep a force until
// it is reset) and applying the velocity limits.
void velocityUpdate(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    const cpVect force = body->f;
    const cpFloat torque = body->t;
    cpBodyUpdateVelocity(body, gravity, damping, dt);
    body->f = force;
    body->t = torque;
    auto* info = static_cast<PhysicsBodyInfo*>(cpBodyGetUserData(body));
    if (!info) {
        return;
    }
    const cpFloat vLimit = info->getVelocityLimit();
    const cpFloat wLimit = info->getAngularVelocityLimit();
    if (vLimit != INFINITY) {
        body->v = cpvclamp(body->v, vLimit);
    }
    if (wLimit != INFINITY) {
        body->w = cpfclamp(body->w, -wLimit, wLimit);
    }
}

struct ShapeList {
    std::vector<cpShape*> shapes;
};

void collectShape(cpBody*, cpShape* shape, void* data) { static_cast<ShapeList*>(data)->shapes.push_back(shape); }

} // namespace

PhysicsBodyInfo* PhysicsBodyInfo::create(float mass, float moment) {
    auto* info = new (std::nothrow) PhysicsBodyInfo();
    if (!info) {
        return nullptr;
    }
    info->_velocityLimit = INFINITY;
    info->_angularVelocityLimit = INFINITY;
    info->_body = cpBodyNew(1.0, 1.0);
    if (!info->_body) {
        delete info;
        return nullptr;
    }
    cpBodySetUserData(info->_body, info);
    cpBodySetVelocityUpdateFunc(info->_body, velocityUpdate);
    info->setMass(mass);
    info->setMoment(moment);
    return info;
}

PhysicsBodyInfo::~PhysicsBodyInfo() {
    if (_body) {
        if (cpSpace* space = cpBodyGetSpace(_body)) {
            cpSpaceRemoveBody(space, _body);
        }
        cpBodyFree(_body);
    }
}

cpSpace* PhysicsBodyInfo::spaceOfShapes() const {
    if (cpSpace* space = cpBodyGetSpace(_body)) {
        return space;
    }
    ShapeList list;
    cpBodyEachShape(_body, collectShape, &list);
    for (cpShape* shape : list.shapes) {
        if (cpSpace* space = cpShapeGetSpace(shape)) {
            return space;
        }
    }
    return nullptr;
}

void PhysicsBodyInfo::setStatic(bool isStatic) {
    _static = isStatic;
    applyType();
}

void PhysicsBodyInfo::setMass(float mass) {
    if (std::isnan(mass) || mass <= 0.0f) {
        return;
    }
    _mass = mass;
    applyType();
}

void PhysicsBodyInfo::setMoment(float moment) {
    if (!acceptableMoment(moment)) {
        return;
    }
    _moment = moment;
    applyType();
}

void PhysicsBodyInfo::applyType() {
    const cpBodyType wanted = _static ? CP_BODY_TYPE_STATIC
                              : acceptableMass(_mass) ? CP_BODY_TYPE_DYNAMIC
                                                      : CP_BODY_TYPE_KINEMATIC;
    cpSpace* space = spaceOfShapes();
    if (space && cpSpaceIsLocked(space)) {
        cpSpaceAddPostStepCallback(
            space, [](cpSpace*, void*, void* data) { static_cast<PhysicsBodyInfo*>(data)->applyType(); },
            &_typeKey, this);
        return;
    }
    if (cpBodyGetType(_body) != wanted) {
        // Shapes sit in the space's static or moving index by their body's
        // type: take them out around the change so that they land in the right one.
        ShapeList list;
        cpBodyEachShape(_body, collectShape, &list);
        std::vector<cpSpace*> spaces;
        for (cpShape* shape : list.shapes) {
            spaces.push_back(cpShapeGetSpace(shape));
            if (spaces.back()) {
                cpSpaceRemoveShape(spaces.back(), shape);
            }
        }
        cpBodySetType(_body, wanted);
        for (size_t i = 0; i < list.shapes.size(); ++i) {
            if (spaces[i]) {
                cpSpaceAddShape(spaces[i], list.shapes[i]);
            }
        }
    }
    if (wanted == CP_BODY_TYPE_DYNAMIC) {
        cpBodySetMass(_body, _mass);
        cpBodySetMoment(_body, _moment);
    }
}

double PhysicsBodyInfo::getLibraryMass() const { return cpBodyGetMass(_body); }
double PhysicsBodyInfo::getLibraryMoment() const { return cpBodyGetMoment(_body); }

Vec2 PhysicsBodyInfo::getPosition() const { return PhysicsHelper::cpv2point(cpBodyGetPosition(_body)); }

void PhysicsBodyInfo::setPosition(const Vec2& position) {
    // The library ends the process on a body with a non-finite state.
    if (!finite(position)) {
        return;
    }
    cpBodySetPosition(_body, PhysicsHelper::point2cpv(position));
    reindexIfStatic();
}

double PhysicsBodyInfo::getAngle() const { return cpBodyGetAngle(_body); }

void PhysicsBodyInfo::setAngle(double radians) {
    if (!std::isfinite(radians)) {
        return;
    }
    cpBodySetAngle(_body, radians);
    reindexIfStatic();
}

void PhysicsBodyInfo::reindexIfStatic() {
    // Shapes of a static body keep their place in the space's index until
    // they are reindexed; the moving ones are refreshed at every step.
    if (cpBodyGetType(_body) != CP_BODY_TYPE_STATIC) {
        return;
    }
    cpSpace* space = spaceOfShapes();
    if (!space) {
        return;
    }
    if (cpSpaceIsLocked(space)) {
        cpSpaceAddPostStepCallback(
            space, [](cpSpace*, void*, void* data) { static_cast<PhysicsBodyInfo*>(data)->reindexIfStatic(); },
            &_reindexKey, this);
        return;
    }
    cpSpaceReindexShapesForBody(space, _body);
}

Vec2 PhysicsBodyInfo::getVelocity() const { return PhysicsHelper::cpv2point(cpBodyGetVelocity(_body)); }
void PhysicsBodyInfo::setVelocity(const Vec2& velocity) {
    if (finite(velocity)) {
        cpBodySetVelocity(_body, PhysicsHelper::point2cpv(velocity));
    }
}
float PhysicsBodyInfo::getAngularVelocity() const { return static_cast<float>(cpBodyGetAngularVelocity(_body)); }
void PhysicsBodyInfo::setAngularVelocity(float velocity) {
    if (std::isfinite(velocity)) {
        cpBodySetAngularVelocity(_body, velocity);
    }
}
Vec2 PhysicsBodyInfo::getForce() const { return PhysicsHelper::cpv2point(cpBodyGetForce(_body)); }
float PhysicsBodyInfo::getTorque() const { return static_cast<float>(cpBodyGetTorque(_body)); }
void PhysicsBodyInfo::setTorque(float torque) {
    if (!std::isfinite(torque)) {
        return;
    }
    cpBodyActivate(_body);
    cpBodySetTorque(_body, torque);
}

void PhysicsBodyInfo::applyForce(const Vec2& force, const Vec2& offset) {
    if (!finite(force) || !finite(offset)) {
        return;
    }
    const cpVect f = PhysicsHelper::point2cpv(force);
    const cpVect r = PhysicsHelper::point2cpv(offset);
    cpBodySetForce(_body, cpvadd(cpBodyGetForce(_body), f));
    cpBodySetTorque(_body, cpBodyGetTorque(_body) + cpvcross(r, f));
}

void PhysicsBodyInfo::applyImpulse(const Vec2& impulse, const Vec2& offset) {
    if (!finite(impulse) || !finite(offset)) {
        return;
    }
    const cpVect at = cpvadd(cpBodyLocalToWorld(_body, cpBodyGetCenterOfGravity(_body)), PhysicsHelper::point2cpv(offset));
    cpBodyApplyImpulseAtWorldPoint(_body, PhysicsHelper::point2cpv(impulse), at);
}

void PhysicsBodyInfo::resetForces() {
    cpBodySetForce(_body, cpvzero);
    cpBodySetTorque(_body, 0.0);
}

void PhysicsBodyInfo::scaleVelocities(float linear, float angular) {
    if (!std::isfinite(linear) || !std::isfinite(angular)) {
        return;
    }
    cpBodySetVelocity(_body, cpvmult(cpBodyGetVelocity(_body), linear));
    cpBodySetAngularVelocity(_body, cpBodyGetAngularVelocity(_body) * angular);
}

void PhysicsBodyInfo::setVelocityLimit(float limit) {
    if (std::isnan(limit)) {
        return;
    }
    cpBodyActivate(_body);
    _velocityLimit = limit;
}

void PhysicsBodyInfo::setAngularVelocityLimit(float limit) {
    if (std::isnan(limit)) {
        return;
    }
    cpBodyActivate(_body);
    _angularVelocityLimit = limit;
}

Vec2 PhysicsBodyInfo::local2World(const Vec2& point) const {
    return PhysicsHelper::cpv2point(cpBodyLocalToWorld(_body, PhysicsHelper::point2cpv(point)));
}

Vec2 PhysicsBodyInfo::world2Local(const Vec2& point) const {
    return PhysicsHelper::cpv2point(cpBodyWorldToLocal(_body, PhysicsHelper::point2cpv(point)));
}

Vec2 PhysicsBodyInfo::getVelocityAtLocalPoint(const Vec2& point) const {
    return PhysicsHelper::cpv2point(cpBodyGetVelocityAtLocalPoint(_body, PhysicsHelper::point2cpv(point)));
}

Vec2 PhysicsBodyInfo::getVelocityAtWorldPoint(const Vec2& point) const {
    return PhysicsHelper::cpv2point(cpBodyGetVelocityAtWorldPoint(_body, PhysicsHelper::point2cpv(point)));
}

void PhysicsBodyInfo::activate() { cpBodyActivate(_body); }

bool PhysicsBodyInfo::isSleeping() const { return cpBodyIsSleeping(_body); }

bool PhysicsBodyInfo::sleep() {
    cpSpace* space = cpBodyGetSpace(_body);
    if (!space || cpSpaceIsLocked(space) || cpBodyGetType(_body) != CP_BODY_TYPE_DYNAMIC) {
        return false;
    }
    // Resting needs the space's sleeping turned on; a threshold no idle time
    // reaches keeps bodies from resting on their own.
    if (cpSpaceGetSleepTimeThreshold(space) == INFINITY) {
        cpSpaceSetSleepTimeThreshold(space, 1e30);
    }
    // The library's resting groups follow joints: a body resting apart from
    // an awake body it is jointed to is an inconsistency it aborts on at the
    // next step. The body rests with every moving body its joints reach.
    std::vector<cpBody*> group{_body};
    for (size_t i = 0; i < group.size(); ++i) {
        cpBodyEachConstraint(
            group[i],
            [](cpBody* body, cpConstraint* constraint, void* data) {
                auto* bodies = static_cast<std::vector<cpBody*>*>(data);
                cpBody* other = cpConstraintGetBodyA(constraint) == body ? cpConstraintGetBodyB(constraint)
                                                                         : cpConstraintGetBodyA(constraint);
                if (cpBodyGetType(other) == CP_BODY_TYPE_DYNAMIC && !cpBodyIsSleeping(other) &&
                    std::find(bodies->begin(), bodies->end(), other) == bodies->end()) {
                    bodies->push_back(other);
                }
            },
            &group);
    }
    cpBodySleep(_body);
    for (size_t i = 1; i < group.size(); ++i) {
        cpBodySleepWithGroup(group[i], _body);
    }
    return true;
}

bool PhysicsBodyInfo::isInSpace() const { return cpBodyGetSpace(_body) != nullptr; }

} // namespace kiln
