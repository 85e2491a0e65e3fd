/*
 * Builds and owns the library constraints behind one engine joint. Each add method checks its
 * values and, on a refused one, logs and returns false. Otherwise it creates the constraint on the
 * two bodies' library bodies and stores it through add. Parameter reads and writes go to the first
 * constraint only, and only after kindOf confirms its kind. Writes are further screened by usable
 * and springValue. The destructor takes each constraint out of its space before freeing it.
 */
#include "physics/chipmunk/PhysicsJointInfo.h"

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <new>

#include "core/Log.h"
#include "physics/chipmunk/PhysicsBodyInfo.h"
#include "physics/chipmunk/PhysicsHelper.h"

namespace kiln {

namespace {

using P = PhysicsJointInfo::Param;
using PP = PhysicsJointInfo::PointParam;

// The library ends the process when a parameter of another kind is asked
// for; the kind is checked first.
bool kindOf(const cpConstraint* c, P param) {
    // Every enumerator has a case; a value outside the enum falls through to false, so get and set
    // treat it as the wrong kind.
    switch (param) {
    case P::SLIDE_MIN: case P::SLIDE_MAX: return cpConstraintIsSlideJoint(c);
    case P::PIN_DISTANCE: return cpConstraintIsPinJoint(c);
    case P::SPRING_REST_LENGTH: case P::SPRING_STIFFNESS: case P::SPRING_DAMPING: return cpConstraintIsDampedSpring(c);
    case P::ROTARY_SPRING_REST_ANGLE: case P::ROTARY_SPRING_STIFFNESS: case P::ROTARY_SPRING_DAMPING:
        return cpConstraintIsDampedRotarySpring(c);
    case P::ROTARY_LIMIT_MIN: case P::ROTARY_LIMIT_MAX: return cpConstraintIsRotaryLimitJoint(c);
    case P::RATCHET_ANGLE: case P::RATCHET_PHASE: case P::RATCHET_RATCHET: return cpConstraintIsRatchetJoint(c);
    case P::GEAR_PHASE: case P::GEAR_RATIO: return cpConstraintIsGearJoint(c);
    case P::MOTOR_RATE: return cpConstraintIsSimpleMotor(c);
    }
    return false;
}

// Slide and spring joints expose two anchors each and the groove three points; pin, pivot and the
// angular kinds have none here, so any point parameter on them answers false.
bool kindOf(const cpConstraint* c, PP param) {
    switch (param) {
    case PP::SLIDE_ANCHOR_A: case PP::SLIDE_ANCHOR_B: return cpConstraintIsSlideJoint(c);
    case PP::SPRING_ANCHOR_A: case PP::SPRING_ANCHOR_B: return cpConstraintIsDampedSpring(c);
    case PP::GROOVE_A: case PP::GROOVE_B: case PP::GROOVE_ANCHOR_B: return cpConstraintIsGrooveJoint(c);
    }
    return false;
}

// Maps a point in the body's local frame to world coordinates as an engine point; outline uses it
// for every drawn point.
Vec2 worldOf(cpBody* body, cpVect local) { return PhysicsHelper::cpv2point(cpBodyLocalToWorld(body, local)); }

// The library takes constraint values unchecked: a NaN or infinite one, or a
// zero it divides by, turns the bodies' state into NaN and the library ends
// the process at the next step. Such values are refused before the call.
bool finiteValue(float value) { return std::isfinite(value); }
// Both coordinates must be finite, so a point with a single NaN coordinate is refused.
bool finitePoint(const Vec2& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

// Logs which value of which joint kind broke which rule and always returns false, so the add
// methods can return its result directly; the rule defaults to "finite".
bool refused(const char* kind, const char* what, const char* rule = "finite") {
    log("PhysicsJoint: no %s joint made: its %s must be %s", kind, what, rule);
    return false;
}

// Only these four parameters go through springValue in set; rest lengths and rest angles are
// stored as given, negative ones included.
bool isSpringValue(P param) {
    return param == P::SPRING_STIFFNESS || param == P::SPRING_DAMPING || param == P::ROTARY_SPRING_STIFFNESS ||
           param == P::ROTARY_SPRING_DAMPING;
}

// A stiffness or damping below 0 feeds energy in without bound until the
// bodies' values overflow: taken as 0, as negative restitutions are.
float springValue(float value) { return value > 0.0f ? value : 0.0f; }

// Whether `value` may be given to the library as `param`: finite, and not 0
// for the gear ratio and the ratchet step, which the library divides by.
bool usable(P param, float value) {
    // NaN and both infinities fail here, whatever the parameter.
    if (!std::isfinite(value)) {
        return false;
    }
    // For example a GEAR_RATIO of 0 is refused, a GEAR_PHASE of 0 is accepted, and a
    // RATCHET_RATCHET of 0.5 is accepted.
    return (param != P::GEAR_RATIO && param != P::RATCHET_RATCHET) || value != 0.0f;
}

} // namespace

// Allocates without throwing, so the result is null when memory runs out; a new info holds no
// constraints.
PhysicsJointInfo* PhysicsJointInfo::create(PhysicsJoint* joint) {
    auto* info = new (std::nothrow) PhysicsJointInfo();
    if (info) {
        info->_joint = joint;
    }
    return info;
}

// A constraint still in a space is removed before it is freed, so the space is left holding no
// freed constraint.
PhysicsJointInfo::~PhysicsJointInfo() {
    for (cpConstraint* constraint : _constraints) {
        if (cpSpace* space = cpConstraintGetSpace(constraint)) {
            cpSpaceRemoveConstraint(space, constraint);
        }
        cpConstraintFree(constraint);
    }
}

// A null constraint from the library is reported as false and nothing is stored. Otherwise the
// info owns the constraint from here on and frees it in its destructor. The constraint's user data
// is set to this info, so the constraint leads back to its info.
bool PhysicsJointInfo::add(cpConstraint* constraint) {
    if (!constraint) {
        return false;
    }
    cpConstraintSetUserData(constraint, this);
    _constraints.push_back(constraint);
    return true;
}

// The pivot is given in world coordinates, and the library derives each body's local anchor from
// the bodies' current positions.
bool PhysicsJointInfo::addPivot(PhysicsBodyInfo& a, PhysicsBodyInfo& b, const Vec2& pivot) {
    if (!finitePoint(pivot)) {
        return refused("pivot", "pivot");
    }
    return add(cpPivotJointNew(a.getBody(), b.getBody(), PhysicsHelper::point2cpv(pivot)));
}

// The phase only needs to be finite, while the ratio must also be non-zero.
bool PhysicsJointInfo::addGear(PhysicsBodyInfo& a, PhysicsBodyInfo& b, float phase, float ratio) {
    if (!usable(P::GEAR_PHASE, phase)) {
        return refused("gear", "phase");
    }
    if (!usable(P::GEAR_RATIO, ratio)) {
        return refused("gear", "ratio", "finite and not 0");
    }
    return add(cpGearJointNew(a.getBody(), b.getBody(), phase, ratio));
}

// Both anchors are in their own body's local frame. The minimum and maximum are only checked to be
// finite.
bool PhysicsJointInfo::addSlide(PhysicsBodyInfo& a, PhysicsBodyInfo& b, const Vec2& anchr1, const Vec2& anchr2,
                                float min, float max) {
    if (!finitePoint(anchr1) || !finitePoint(anchr2)) {
        return refused("limit", "anchor");
    }
    if (!finiteValue(min) || !finiteValue(max)) {
        return refused("limit", "minimum or maximum");
    }
    return add(cpSlideJointNew(a.getBody(), b.getBody(), PhysicsHelper::point2cpv(anchr1),
                               PhysicsHelper::point2cpv(anchr2), min, max));
}

// No distance is passed: the library takes it from the anchors' current world positions, and
// get(PIN_DISTANCE) reads that value back.
bool PhysicsJointInfo::addPin(PhysicsBodyInfo& a, PhysicsBodyInfo& b, const Vec2& anchr1, const Vec2& anchr2) {
    if (!finitePoint(anchr1) || !finitePoint(anchr2)) {
        return refused("distance", "anchor");
    }
    return add(cpPinJointNew(a.getBody(), b.getBody(), PhysicsHelper::point2cpv(anchr1),
                             PhysicsHelper::point2cpv(anchr2)));
}

// A non-finite stiffness or damping refuses the joint, while a negative one is accepted and stored
// as 0 through springValue.
bool PhysicsJointInfo::addSpring(PhysicsBodyInfo& a, PhysicsBodyInfo& b, const Vec2& anchr1, const Vec2& anchr2,
                                 float restLength, float stiffness, float damping) {
    if (!finitePoint(anchr1) || !finitePoint(anchr2)) {
        return refused("spring", "anchor");
    }
    if (!finiteValue(restLength)) {
        return refused("spring", "rest length");
    }
    if (!finiteValue(stiffness) || !finiteValue(damping)) {
        return refused("spring", "stiffness or damping");
    }
    return add(cpDampedSpringNew(a.getBody(), b.getBody(), PhysicsHelper::point2cpv(anchr1),
                                 PhysicsHelper::point2cpv(anchr2), restLength, springValue(stiffness),
                                 springValue(damping)));
}

// Both groove ends are in body a's frame, and the anchor is in body b's frame, matching how
// outline draws them.
bool PhysicsJointInfo::addGroove(PhysicsBodyInfo& a, PhysicsBodyInfo& b, const Vec2& grooveA, const Vec2& grooveB,
                                 const Vec2& anchr2) {
    if (!finitePoint(grooveA) || !finitePoint(grooveB) || !finitePoint(anchr2)) {
        return refused("groove", "groove end or anchor");
    }
    return add(cpGrooveJointNew(a.getBody(), b.getBody(), PhysicsHelper::point2cpv(grooveA),
                                PhysicsHelper::point2cpv(grooveB), PhysicsHelper::point2cpv(anchr2)));
}

// The same screening as addSpring: the rest angle must be finite, and a negative stiffness or
// damping is stored as 0.
bool PhysicsJointInfo::addRotarySpring(PhysicsBodyInfo& a, PhysicsBodyInfo& b, float restAngle, float stiffness,
                                       float damping) {
    if (!finiteValue(restAngle)) {
        return refused("rotary spring", "rest angle");
    }
    if (!finiteValue(stiffness) || !finiteValue(damping)) {
        return refused("rotary spring", "stiffness or damping");
    }
    return add(cpDampedRotarySpringNew(a.getBody(), b.getBody(), restAngle, springValue(stiffness),
                                       springValue(damping)));
}

// Only finiteness is checked; the limits are passed in the order given.
bool PhysicsJointInfo::addRotaryLimit(PhysicsBodyInfo& a, PhysicsBodyInfo& b, float min, float max) {
    if (!finiteValue(min) || !finiteValue(max)) {
        return refused("rotary limit", "minimum or maximum");
    }
    return add(cpRotaryLimitJointNew(a.getBody(), b.getBody(), min, max));
}

// The ratchet step is refused at 0 because the library divides by it; the phase only has to be
// finite.
bool PhysicsJointInfo::addRatchet(PhysicsBodyInfo& a, PhysicsBodyInfo& b, float phase, float ratchet) {
    if (!usable(P::RATCHET_PHASE, phase)) {
        return refused("ratchet", "phase");
    }
    if (!usable(P::RATCHET_RATCHET, ratchet)) {
        return refused("ratchet", "step", "finite and not 0");
    }
    return add(cpRatchetJointNew(a.getBody(), b.getBody(), phase, ratchet));
}

bool PhysicsJointInfo::addMotor(PhysicsBodyInfo& a, PhysicsBodyInfo& b, float rate) {
    if (!finiteValue(rate)) {
        return refused("motor", "rate");
    }
    return add(cpSimpleMotorNew(a.getBody(), b.getBody(), rate));
}

// An empty info or a parameter of another kind gives 0, which the caller cannot tell apart from a
// stored 0. The library's double is narrowed to float.
float PhysicsJointInfo::get(Param param) const {
    if (_constraints.empty() || !kindOf(_constraints[0], param)) {
        return 0.0f;
    }
    const cpConstraint* c = _constraints[0];
    cpFloat v = 0.0;
    switch (param) {
    case P::SLIDE_MIN: v = cpSlideJointGetMin(c); break;
    case P::SLIDE_MAX: v = cpSlideJointGetMax(c); break;
    case P::PIN_DISTANCE: v = cpPinJointGetDist(c); break;
    case P::SPRING_REST_LENGTH: v = cpDampedSpringGetRestLength(c); break;
    case P::SPRING_STIFFNESS: v = cpDampedSpringGetStiffness(c); break;
    case P::SPRING_DAMPING: v = cpDampedSpringGetDamping(c); break;
    case P::ROTARY_SPRING_REST_ANGLE: v = cpDampedRotarySpringGetRestAngle(c); break;
    case P::ROTARY_SPRING_STIFFNESS: v = cpDampedRotarySpringGetStiffness(c); break;
    case P::ROTARY_SPRING_DAMPING: v = cpDampedRotarySpringGetDamping(c); break;
    case P::ROTARY_LIMIT_MIN: v = cpRotaryLimitJointGetMin(c); break;
    case P::ROTARY_LIMIT_MAX: v = cpRotaryLimitJointGetMax(c); break;
    case P::RATCHET_ANGLE: v = cpRatchetJointGetAngle(c); break;
    case P::RATCHET_PHASE: v = cpRatchetJointGetPhase(c); break;
    case P::RATCHET_RATCHET: v = cpRatchetJointGetRatchet(c); break;
    case P::GEAR_PHASE: v = cpGearJointGetPhase(c); break;
    case P::GEAR_RATIO: v = cpGearJointGetRatio(c); break;
    case P::MOTOR_RATE: v = cpSimpleMotorGetRate(c); break;
    }
    return static_cast<float>(v);
}

// A parameter of the wrong kind returns without a log, while an unusable value is logged and
// dropped. In both cases the constraint keeps its old value.
void PhysicsJointInfo::set(Param param, float value) {
    if (_constraints.empty() || !kindOf(_constraints[0], param)) {
        return;
    }
    if (!usable(param, value)) {
        log("PhysicsJoint: a value that is not finite (or a gear ratio or ratchet step of 0) is ignored");
        return;
    }
    // For example a SPRING_STIFFNESS of -3 is stored as 0, and 5 is stored as 5.
    if (isSpringValue(param)) {
        value = springValue(value);
    }
    cpConstraint* c = _constraints[0];
    switch (param) {
    case P::SLIDE_MIN: cpSlideJointSetMin(c, value); break;
    case P::SLIDE_MAX: cpSlideJointSetMax(c, value); break;
    case P::PIN_DISTANCE: cpPinJointSetDist(c, value); break;
    case P::SPRING_REST_LENGTH: cpDampedSpringSetRestLength(c, value); break;
    case P::SPRING_STIFFNESS: cpDampedSpringSetStiffness(c, value); break;
    case P::SPRING_DAMPING: cpDampedSpringSetDamping(c, value); break;
    case P::ROTARY_SPRING_REST_ANGLE: cpDampedRotarySpringSetRestAngle(c, value); break;
    case P::ROTARY_SPRING_STIFFNESS: cpDampedRotarySpringSetStiffness(c, value); break;
    case P::ROTARY_SPRING_DAMPING: cpDampedRotarySpringSetDamping(c, value); break;
    case P::ROTARY_LIMIT_MIN: cpRotaryLimitJointSetMin(c, value); break;
    case P::ROTARY_LIMIT_MAX: cpRotaryLimitJointSetMax(c, value); break;
    case P::RATCHET_ANGLE: cpRatchetJointSetAngle(c, value); break;
    case P::RATCHET_PHASE: cpRatchetJointSetPhase(c, value); break;
    case P::RATCHET_RATCHET: cpRatchetJointSetRatchet(c, value); break;
    case P::GEAR_PHASE: cpGearJointSetPhase(c, value); break;
    case P::GEAR_RATIO: cpGearJointSetRatio(c, value); break;
    case P::MOTOR_RATE: cpSimpleMotorSetRate(c, value); break;
    }
}

// An empty info or a point of another kind gives the zero vector; points come back in the frame
// the library keeps them in.
Vec2 PhysicsJointInfo::getPoint(PointParam param) const {
    if (_constraints.empty() || !kindOf(_constraints[0], param)) {
        return Vec2::ZERO;
    }
    const cpConstraint* c = _constraints[0];
    cpVect v = cpvzero;
    switch (param) {
    case PP::SLIDE_ANCHOR_A: v = cpSlideJointGetAnchorA(c); break;
    case PP::SLIDE_ANCHOR_B: v = cpSlideJointGetAnchorB(c); break;
    case PP::SPRING_ANCHOR_A: v = cpDampedSpringGetAnchorA(c); break;
    case PP::SPRING_ANCHOR_B: v = cpDampedSpringGetAnchorB(c); break;
    case PP::GROOVE_A: v = cpGrooveJointGetGrooveA(c); break;
    case PP::GROOVE_B: v = cpGrooveJointGetGrooveB(c); break;
    case PP::GROOVE_ANCHOR_B: v = cpGrooveJointGetAnchorB(c); break;
    }
    return PhysicsHelper::cpv2point(v);
}

// The point is taken in the same frame getPoint returns, so reading a point and writing it back
// leaves the constraint unchanged.
void PhysicsJointInfo::setPoint(PointParam param, const Vec2& value) {
    if (_constraints.empty() || !kindOf(_constraints[0], param)) {
        return;
    }
    if (!finitePoint(value)) {
        log("PhysicsJoint: a point that is not finite is ignored");
        return;
    }
    cpConstraint* c = _constraints[0];
    const cpVect v = PhysicsHelper::point2cpv(value);
    switch (param) {
    case PP::SLIDE_ANCHOR_A: cpSlideJointSetAnchorA(c, v); break;
    case PP::SLIDE_ANCHOR_B: cpSlideJointSetAnchorB(c, v); break;
    case PP::SPRING_ANCHOR_A: cpDampedSpringSetAnchorA(c, v); break;
    case PP::SPRING_ANCHOR_B: cpDampedSpringSetAnchorB(c, v); break;
    case PP::GROOVE_A: cpGrooveJointSetGrooveA(c, v); break;
    case PP::GROOVE_B: cpGrooveJointSetGrooveB(c, v); break;
    case PP::GROOVE_ANCHOR_B: cpGrooveJointSetAnchorB(c, v); break;
    }
}

// The negated test also rejects NaN, which fails every comparison; infinity passes. Unlike set,
// the force goes to every constraint of the joint.
void PhysicsJointInfo::setMaxForce(float force) {
    if (!(force >= 0.0f)) {
        return;  // the library ends the process on a negative or missing force
    }
    for (cpConstraint* constraint : _constraints) {
        cpConstraintSetMaxForce(constraint, force);
    }
}

// Only the first constraint's force is read, and 0 is returned when there are none.
float PhysicsJointInfo::getMaxForce() const {
    return _constraints.empty() ? 0.0f : static_cast<float>(cpConstraintGetMaxForce(_constraints[0]));
}

// out is reset first, so an out-of-range index, or a kind not drawn here (gear, motor, ratchet,
// rotary spring, rotary limit), leaves kind NONE. Pin, slide and spring joints become a LINE
// between their world anchors.
void PhysicsJointInfo::outline(size_t index, Outline& out) const {
    out = Outline();
    if (index >= _constraints.size()) {
        return;
    }
    const cpConstraint* c = _constraints[index];
    cpBody* a = cpConstraintGetBodyA(c);
    cpBody* b = cpConstraintGetBodyB(c);
    if (cpConstraintIsPinJoint(c)) {
        out.kind = Outline::Kind::LINE;
        out.a = worldOf(a, cpPinJointGetAnchorA(c));
        out.b = worldOf(b, cpPinJointGetAnchorB(c));
    } else if (cpConstraintIsSlideJoint(c)) {
        out.kind = Outline::Kind::LINE;
        out.a = worldOf(a, cpSlideJointGetAnchorA(c));
        out.b = worldOf(b, cpSlideJointGetAnchorB(c));
    } else if (cpConstraintIsDampedSpring(c)) {
        out.kind = Outline::Kind::LINE;
        out.a = worldOf(a, cpDampedSpringGetAnchorA(c));
        out.b = worldOf(b, cpDampedSpringGetAnchorB(c));
    } else if (cpConstraintIsPivotJoint(c)) {
        out.kind = Outline::Kind::PIVOT;
        out.a = worldOf(a, cpPivotJointGetAnchorA(c));
        out.b = worldOf(b, cpPivotJointGetAnchorB(c));
    } else if (cpConstraintIsGrooveJoint(c)) {
        out.kind = Outline::Kind::GROOVE;
        out.a = worldOf(a, cpGrooveJointGetGrooveA(c));
        // Both groove ends map through body a's frame; only the sliding anchor in c belongs to
        // body b.
        out.b = worldOf(a, cpGrooveJointGetGrooveB(c));
        out.c = worldOf(b, cpGrooveJointGetAnchorB(c));
    }
}

} // namespace kiln
