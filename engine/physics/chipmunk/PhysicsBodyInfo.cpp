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

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The library's velocity update (cpBodyUpdateVelocity, operation for
// operation), keeping the gathered force and torque (the library clears them
// after every step, while bodies here keep a force until it is reset) and
// applying the velocity limits. The library's own update ends the process on
// a velocity that is no longer finite; here such a body is stopped instead,
// and its world takes it out of the simulation after the step.
void velocityUpdate(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    if (cpBodyGetType(body) == CP_BODY_TYPE_KINEMATIC) {
        return;
    }
    auto* info = static_cast<PhysicsBodyInfo*>(cpBodyGetUserData(body));
    const cpVect v = cpvadd(cpvmult(body->v, damping), cpvmult(cpvadd(gravity, cpvmult(body->f, body->m_inv)), dt));
    const cpFloat w = body->w * damping + body->t * body->i_inv * dt;
    if (!finite(v) || !std::isfinite(w)) {
        if (info) {
            info->settle();
        }
        return;
    }
    body->v = v;
    body->w = w;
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

bool PhysicsBodyInfo::isSane() const {
    const cpBody* b = _body;
    return finite(b->p) && finite(b->v) && finite(b->f) && finite(b->v_bias) && std::isfinite(b->a) &&
           std::isfinite(b->w) && std::isfinite(b->t) && std::isfinite(b->w_bias);
}

namespace {

// Nodes, scripts and the engine's vectors hold single-precision values: a
// body past this is out of their reach (an infinite node position), however
// finite the library's doubles still are.
constexpr cpFloat kReach = 1e30;

bool inReach(cpFloat value) { return std::fabs(value) <= kReach; }
bool inReach(cpVect v) { return inReach(v.x) && inReach(v.y); }

} // namespace

bool PhysicsBodyInfo::canStep(double dt) const {
    if (_lost || !isSane()) {
        return false;
    }
    // Where the step's first move (cpBodyUpdatePosition) takes it.
    const cpBody* b = _body;
    const cpVect v = cpvadd(b->v, b->v_bias);
    const cpFloat w = b->w + b->w_bias;
    return inReach(b->p) && inReach(v) && inReach(b->a) && inReach(w) && inReach(cpvadd(b->p, cpvmult(v, dt))) &&
           inReach(b->a + w * dt);
}

void PhysicsBodyInfo::settle() {
    // Written straight into the body: the library's setters end the process
    // on the very state being cleared. Position and angle are only ever set
    // finite (the step moves them from a checked state).
    cpBody* b = _body;
    _lost = true;
    b->v = cpvzero;
    b->v_bias = cpvzero;
    b->f = cpvzero;
    b->w = 0.0;
    b->w_bias = 0.0;
    b->t = 0.0;
    if (!finite(b->p)) {
        b->p = cpvzero;
    }
    if (!std::isfinite(b->a)) {
        b->a = 0.0;
    }
}

void PhysicsBodyInfo::keepSane() {
    if (!isSane()) {
        settle();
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
        keepSane();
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
        keepSane();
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
    keepSane();
    cpBodySetPosition(_body, PhysicsHelper::point2cpv(position));
    reindexIfStatic();
}

double PhysicsBodyInfo::getAngle() const { return cpBodyGetAngle(_body); }

void PhysicsBodyInfo::setAngle(double radians) {
    if (!std::isfinite(radians)) {
        return;
    }
    keepSane();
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
        keepSane();
        cpBodySetVelocity(_body, PhysicsHelper::point2cpv(velocity));
    }
}
float PhysicsBodyInfo::getAngularVelocity() const { return static_cast<float>(cpBodyGetAngularVelocity(_body)); }
void PhysicsBodyInfo::setAngularVelocity(float velocity) {
    if (std::isfinite(velocity)) {
        keepSane();
        cpBodySetAngularVelocity(_body, velocity);
    }
}
Vec2 PhysicsBodyInfo::getForce() const { return PhysicsHelper::cpv2point(cpBodyGetForce(_body)); }
float PhysicsBodyInfo::getTorque() const { return static_cast<float>(cpBodyGetTorque(_body)); }
void PhysicsBodyInfo::setTorque(float torque) {
    if (!std::isfinite(torque)) {
        return;
    }
    keepSane();
    cpBodyActivate(_body);
    cpBodySetTorque(_body, torque);
}

void PhysicsBodyInfo::applyForce(const Vec2& force, const Vec2& offset) {
    if (!finite(force) || !finite(offset)) {
        return;
    }
    keepSane();
    const cpVect f = PhysicsHelper::point2cpv(force);
    const cpVect r = PhysicsHelper::point2cpv(offset);
    const cpVect total = cpvadd(cpBodyGetForce(_body), f);
    const cpFloat torque = cpBodyGetTorque(_body) + cpvcross(r, f);
    // Finite forces can still add up past what a double holds.
    if (!finite(total) || !std::isfinite(torque)) {
        return;
    }
    cpBodySetForce(_body, total);
    cpBodySetTorque(_body, torque);
}

void PhysicsBodyInfo::applyImpulse(const Vec2& impulse, const Vec2& offset) {
    if (!finite(impulse) || !finite(offset)) {
        return;
    }
    keepSane();
    const cpVect at = cpvadd(cpBodyLocalToWorld(_body, cpBodyGetCenterOfGravity(_body)), PhysicsHelper::point2cpv(offset));
    cpBodyApplyImpulseAtWorldPoint(_body, PhysicsHelper::point2cpv(impulse), at);
}

void PhysicsBodyInfo::resetForces() {
    keepSane();
    cpBodySetForce(_body, cpvzero);
    cpBodySetTorque(_body, 0.0);
}

void PhysicsBodyInfo::scaleVelocities(float linear, float angular) {
    if (!std::isfinite(linear) || !std::isfinite(angular)) {
        return;
    }
    keepSane();
    const cpVect v = cpvmult(cpBodyGetVelocity(_body), linear);
    const cpFloat w = cpBodyGetAngularVelocity(_body) * angular;
    if (finite(v) && std::isfinite(w)) {
        cpBodySetVelocity(_body, v);
        cpBodySetAngularVelocity(_body, w);
    }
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
    // next step. The body rests with every moving body its joints reach in
    // its space; a partner out of the space (disabled, or removed) is out of
    // the simulation, joint included (its world holds the joint out until
    // it returns), and stays out of the group.
    struct Gather {
        cpSpace* space;
        std::vector<cpBody*> bodies;
    } gather{space, {_body}};
    for (size_t i = 0; i < gather.bodies.size(); ++i) {
        cpBodyEachConstraint(
            gather.bodies[i],
            [](cpBody* body, cpConstraint* constraint, void* data) {
                auto* g = static_cast<Gather*>(data);
                cpBody* other = cpConstraintGetBodyA(constraint) == body ? cpConstraintGetBodyB(constraint)
                                                                         : cpConstraintGetBodyA(constraint);
                if (cpConstraintGetSpace(constraint) == g->space && cpBodyGetSpace(other) == g->space &&
                    cpBodyGetType(other) == CP_BODY_TYPE_DYNAMIC && !cpBodyIsSleeping(other) &&
                    std::find(g->bodies.begin(), g->bodies.end(), other) == g->bodies.end()) {
                    g->bodies.push_back(other);
                }
            },
            &gather);
    }
    cpBodySleep(_body);
    for (size_t i = 1; i < gather.bodies.size(); ++i) {
        cpBodySleepWithGroup(gather.bodies[i], _body);
    }
    return true;
}

bool PhysicsBodyInfo::isInSpace() const { return cpBodyGetSpace(_body) != nullptr; }

} // namespace kiln
