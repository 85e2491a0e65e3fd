#include "physics/chipmunk/PhysicsWorldInfo.h"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <algorithm>
#include <new>
#include <unistd.h>
#include <vector>

#include "core/Log.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsWorld.h"
#include "physics/chipmunk/PhysicsBodyInfo.h"
#include "physics/chipmunk/PhysicsHelper.h"
#include "physics/chipmunk/PhysicsJointInfo.h"
#include "physics/chipmunk/PhysicsShapeInfo.h"

namespace kiln {

// The library's collision callbacks: each touching pair carries its contact
// from begin to separate.
class PhysicsWorldCallback {
public:
    static cpBool begin(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
        cpShape* a = nullptr;
        cpShape* b = nullptr;
        cpArbiterGetShapes(arbiter, &a, &b);
        PhysicsContact* contact = PhysicsContact::construct(PhysicsShapeInfo::shapeOf(a), PhysicsShapeInfo::shapeOf(b));
        if (!contact) {
            // No contact to report with: the pair is left alone until it separates.
            return cpFalse;
        }
        cpArbiterSetUserData(arbiter, contact);
        contact->_contactInfo = arbiter;
        return static_cast<PhysicsWorld*>(data)->collisionBeginCallback(*contact);
    }

    static cpBool preSolve(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
        auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
        if (!contact) {
            return cpFalse;
        }
        return static_cast<PhysicsWorld*>(data)->collisionPreSolveCallback(*contact);
    }

    static void postSolve(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
        if (auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter))) {
            static_cast<PhysicsWorld*>(data)->collisionPostSolveCallback(*contact);
        }
    }

    static void separate(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
        auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
        if (!contact) {
            return;
        }
        cpArbiterSetUserData(arbiter, nullptr);
        static_cast<PhysicsWorld*>(data)->collisionSeparateCallback(*contact);
        delete contact;
    }
};

namespace {

// The library announces itself on standard output when its first space is
// made; that line is kept out of the game's output.
cpSpace* newSpaceQuietly() {
    static bool announced = false;
    if (announced) {
        return cpSpaceNew();
    }
    announced = true;
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved < 0 || sink < 0) {
        if (saved >= 0) {
            close(saved);
        }
        if (sink >= 0) {
            close(sink);
        }
        return cpSpaceNew();
    }
    dup2(sink, STDOUT_FILENO);
    cpSpace* space = cpSpaceNew();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(sink);
    return space;
}

template <typename T>
void collect(T* item, void* data) {
    static_cast<std::vector<T*>*>(data)->push_back(item);
}

bool isAngular(const cpConstraint* c) {
    return cpConstraintIsGearJoint(c) || cpConstraintIsDampedRotarySpring(c) || cpConstraintIsRotaryLimitJoint(c) ||
           cpConstraintIsRatchetJoint(c) || cpConstraintIsSimpleMotor(c);
}

bool isMoving(const cpBody* body) { return cpBodyGetType(const_cast<cpBody*>(body)) == CP_BODY_TYPE_DYNAMIC; }

// A body's place as the library's next step of `space` will see it when it
// solves the constraints: the step first moves the awake bodies of its own
// space (cpBodyUpdatePosition, reproduced here operation for operation), and
// leaves every other body where it is. Without a space: where it is now.
struct Pose {
    cpVect p;
    cpTransform t;
};

Pose poseAtStep(const cpBody* body, const cpSpace* space, cpFloat dt) {
    if (!space || cpBodyGetType(const_cast<cpBody*>(body)) == CP_BODY_TYPE_STATIC || cpBodyGetSpace(body) != space ||
        cpBodyIsSleeping(body)) {
        return {body->p, body->transform};
    }
    const cpVect p = cpvadd(body->p, cpvmult(cpvadd(body->v, body->v_bias), dt));
    const cpFloat a = body->a + (body->w + body->w_bias) * dt;
    const cpVect rot = cpvforangle(a);
    const cpVect c = body->cog;
    return {p, cpTransformNewTranspose(rot.x, -rot.y, p.x - (c.x * rot.x - c.y * rot.y), rot.y, rot.x,
                                       p.y - (c.x * rot.y + c.y * rot.x))};
}

// The determinant of the mass tensor the library inverts for pivot and
// groove joints (k_tensor), in its order of operations, so that it is 0 here
// exactly when the library's is and it ends the process ("Unsolvable
// constraint."). Lever arms of about 1e9 make it 0: the masses vanish below
// the rounding of the arms' squares.
cpFloat tensorDeterminant(const cpBody* a, const cpBody* b, cpVect r1, cpVect r2) {
    const cpFloat m_sum = a->m_inv + b->m_inv;
    cpFloat k11 = m_sum, k12 = 0.0f;
    cpFloat k21 = 0.0f, k22 = m_sum;
    // Each body's lever arm, as the library adds it: first a's, then b's.
    auto addArm = [&](cpFloat i_inv, cpVect r) {
        const cpFloat xsq = r.x * r.x * i_inv;
        const cpFloat ysq = r.y * r.y * i_inv;
        const cpFloat nxy = -r.x * r.y * i_inv;
        k11 += ysq;
        k12 += nxy;
        k21 += nxy;
        k22 += xsq;
    };
    addArm(a->i_inv, r1);
    addArm(b->i_inv, r2);
    return k11 * k22 - k12 * k21;
}

// The lever arms the library's pivot and groove steps (preStep) compute
// from the bodies' places at the step of `space` (null: from where they are
// now); false for the other kinds.
bool leverArms(const cpConstraint* c, const cpSpace* space, cpFloat dt, cpVect& r1, cpVect& r2) {
    const cpBody* a = cpConstraintGetBodyA(c);
    const cpBody* b = cpConstraintGetBodyB(c);
    if (cpConstraintIsPivotJoint(c)) {
        const auto* joint = reinterpret_cast<const cpPivotJoint*>(c);
        r1 = cpTransformVect(poseAtStep(a, space, dt).t, cpvsub(joint->anchorA, a->cog));
        r2 = cpTransformVect(poseAtStep(b, space, dt).t, cpvsub(joint->anchorB, b->cog));
        return true;
    }
    if (cpConstraintIsGrooveJoint(c)) {
        const auto* joint = reinterpret_cast<const cpGrooveJoint*>(c);
        const Pose pa = poseAtStep(a, space, dt);
        const Pose pb = poseAtStep(b, space, dt);
        const cpVect ta = cpTransformPoint(pa.t, joint->grv_a);
        const cpVect tb = cpTransformPoint(pa.t, joint->grv_b);
        const cpVect n = cpTransformVect(pa.t, joint->grv_n);
        const cpFloat d = cpvdot(ta, n);
        r2 = cpTransformVect(pb.t, cpvsub(joint->anchorB, b->cog));
        const cpFloat td = cpvcross(cpvadd(pb.p, r2), n);
        if (td <= cpvcross(ta, n)) {
            r1 = cpvsub(ta, pa.p);
        } else if (td >= cpvcross(tb, n)) {
            r1 = cpvsub(tb, pa.p);
        } else {
            r1 = cpvsub(cpvadd(cpvmult(cpvperp(n), -td), cpvmult(n, d)), pa.p);
        }
        return true;
    }
    return false;
}

} // namespace

// Why the constraint must stay out of the library for the step of `dt` to
// come, if it must:
// - one of its moving bodies is not in this space: the library's graph of
//   touching and joined bodies would reach into another space (or none),
//   and it ends the process once bodies may rest there;
// - neither body can respond (move, or turn for the kinds that act on
//   angles): the library divides by their zero masses or moments and ends
//   the process ("Unsolvable constraint", "Body's angle is invalid");
// - a pivot or groove joint whose mass tensor is singular at the step (see
//   tensorDeterminant). The other kinds that the library checks (pin, slide,
//   spring: k_scalar; rotary spring) sum the inverse masses or moments with
//   terms that are never negative, so the rule before covers them.
PhysicsWorldInfo::Hold PhysicsWorldInfo::holdReason(const cpConstraint* c, double dt) const {
    const cpBody* a = cpConstraintGetBodyA(c);
    const cpBody* b = cpConstraintGetBodyB(c);
    if ((isMoving(a) && cpBodyGetSpace(a) != _space) || (isMoving(b) && cpBodyGetSpace(b) != _space)) {
        return Hold::APART;
    }
    if (isAngular(c) ? !(a->i_inv > 0.0 || b->i_inv > 0.0) : !(a->m_inv > 0.0 || b->m_inv > 0.0)) {
        return Hold::STILL;
    }
    return singular(c, _space, dt) ? Hold::FAR : Hold::NONE;
}

bool PhysicsWorldInfo::singular(const cpConstraint* c, const cpSpace* space, double dt) {
    cpVect r1;
    cpVect r2;
    return leverArms(c, space, dt, r1, r2) &&
           tensorDeterminant(cpConstraintGetBodyA(c), cpConstraintGetBodyB(c), r1, r2) == 0.0;
}

// Inside a step, after the library has moved the bodies, a contact callback
// may still move or turn one. Right before the library solves a pivot or
// groove joint, its tensor is checked once more where the bodies now are; a
// joint it could not solve is disarmed for that step (no lever arms, no
// force) and armed again once it is solved, to be held before the next step.
void PhysicsWorldInfo::admit(cpConstraint* c) {
    if (cpConstraintIsPivotJoint(c) || cpConstraintIsGrooveJoint(c)) {
        cpConstraintSetPreSolveFunc(c, [](cpConstraint* constraint, cpSpace* space) {
            if (singular(constraint, nullptr, 0.0)) {
                static_cast<PhysicsWorldInfo*>(cpSpaceGetUserData(space))->disarm(constraint);
            }
        });
        cpConstraintSetPostSolveFunc(c, [](cpConstraint* constraint, cpSpace* space) {
            static_cast<PhysicsWorldInfo*>(cpSpaceGetUserData(space))->rearm(constraint);
        });
    }
    cpSpaceAddConstraint(_space, c);
}

struct PhysicsWorldInfo::Disarmed {
    cpConstraint* constraint;
    cpVect a;
    cpVect b;
    cpVect anchor;
    cpFloat maxForce;
};

void PhysicsWorldInfo::disarm(cpConstraint* c) {
    Disarmed saved{c, cpvzero, cpvzero, cpvzero, c->maxForce};
    const cpBody* a = cpConstraintGetBodyA(c);
    const cpBody* b = cpConstraintGetBodyB(c);
    if (cpConstraintIsPivotJoint(c)) {
        auto* joint = reinterpret_cast<cpPivotJoint*>(c);
        saved.a = joint->anchorA;
        saved.b = joint->anchorB;
        joint->anchorA = a->cog;
        joint->anchorB = b->cog;
        joint->jAcc = cpvzero;
    } else {
        auto* joint = reinterpret_cast<cpGrooveJoint*>(c);
        saved.a = joint->grv_a;
        saved.b = joint->grv_b;
        saved.anchor = joint->anchorB;
        joint->grv_a = a->cog;
        joint->grv_b = a->cog;
        joint->anchorB = b->cog;
        joint->jAcc = cpvzero;
    }
    c->maxForce = 0.0;
    _disarmed.push_back(saved);
}

void PhysicsWorldInfo::rearm(cpConstraint* c) {
    auto it = std::find_if(_disarmed.begin(), _disarmed.end(), [c](const Disarmed& d) { return d.constraint == c; });
    if (it == _disarmed.end()) {
        return;
    }
    if (cpConstraintIsPivotJoint(c)) {
        auto* joint = reinterpret_cast<cpPivotJoint*>(c);
        joint->anchorA = it->a;
        joint->anchorB = it->b;
    } else {
        auto* joint = reinterpret_cast<cpGrooveJoint*>(c);
        joint->grv_a = it->a;
        joint->grv_b = it->b;
        joint->anchorB = it->anchor;
    }
    c->maxForce = it->maxForce;
    _disarmed.erase(it);
}

void PhysicsWorldInfo::tell(const cpConstraint* c, Hold reason) {
    const char* kind = cpConstraintIsPivotJoint(c) ? "pivot" : cpConstraintIsGrooveJoint(c) ? "groove" : "joint";
    switch (reason) {
    case Hold::APART:
        log("PhysicsWorld: a %s constraint waits out of the simulation: a moving body it joins is not simulated by "
            "this world",
            kind);
        break;
    case Hold::FAR:
        log("PhysicsWorld: a %s constraint waits out of the simulation: its anchors lie too far from its bodies "
            "for the library to solve it",
            kind);
        break;
    case Hold::STILL:
    case Hold::NONE:
        break;
    }
}

namespace {

struct RayRecord {
    const PhysicsWorldInfo::RayFunc* func;
};

} // namespace

PhysicsWorldInfo* PhysicsWorldInfo::create(PhysicsWorld* world) {
    auto* info = new (std::nothrow) PhysicsWorldInfo();
    if (!info) {
        return nullptr;
    }
    info->_space = newSpaceQuietly();
    if (!info->_space) {
        delete info;
        return nullptr;
    }
    cpSpaceSetUserData(info->_space, info);
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(info->_space);
    handler->beginFunc = PhysicsWorldCallback::begin;
    handler->preSolveFunc = PhysicsWorldCallback::preSolve;
    handler->postSolveFunc = PhysicsWorldCallback::postSolve;
    handler->separateFunc = PhysicsWorldCallback::separate;
    handler->userData = world;
    return info;
}

PhysicsWorldInfo::~PhysicsWorldInfo() {
    if (!_space) {
        return;
    }
    // Whatever is still in the space leaves it first, so that no engine
    // object keeps a pointer into the freed space and every touching pair
    // gets its separate call (which frees its contact).
    std::vector<cpConstraint*> constraints;
    cpSpaceEachConstraint(_space, collect<cpConstraint>, &constraints);
    for (cpConstraint* constraint : constraints) {
        cpSpaceRemoveConstraint(_space, constraint);
    }
    std::vector<cpShape*> shapes;
    cpSpaceEachShape(_space, collect<cpShape>, &shapes);
    for (cpShape* shape : shapes) {
        cpSpaceRemoveShape(_space, shape);
    }
    std::vector<cpBody*> bodies;
    cpSpaceEachBody(_space, collect<cpBody>, &bodies);
    for (cpBody* body : bodies) {
        cpSpaceRemoveBody(_space, body);
    }
    cpSpaceFree(_space);
}

void PhysicsWorldInfo::setGravity(const Vec2& gravity) {
    // A non-finite gravity would end the process at the next step.
    if (std::isfinite(gravity.x) && std::isfinite(gravity.y)) {
        cpSpaceSetGravity(_space, PhysicsHelper::point2cpv(gravity));
    }
}

void PhysicsWorldInfo::addBody(PhysicsBodyInfo& body) {
    if (!cpSpaceContainsBody(_space, body.getBody()) && !cpBodyGetSpace(body.getBody())) {
        cpSpaceAddBody(_space, body.getBody());
        body.clearLost();  // stopped when it was taken out: it starts afresh
        // A body that rests jointed to this one (fixed or away until now)
        // would be an inconsistency the library aborts on at the next step:
        // it wakes, as waking any body of a resting group wakes the group.
        cpBodyEachConstraint(
            body.getBody(),
            [](cpBody* self, cpConstraint* c, void*) {
                cpBodyActivate(cpConstraintGetBodyA(c) == self ? cpConstraintGetBodyB(c) : cpConstraintGetBodyA(c));
            },
            nullptr);
    }
}

void PhysicsWorldInfo::removeBody(PhysicsBodyInfo& body) {
    if (!cpSpaceContainsBody(_space, body.getBody())) {
        return;
    }
    std::vector<cpConstraint*> constraints;
    cpBodyEachConstraint(
        body.getBody(), [](cpBody*, cpConstraint* c, void* data) { collect(c, data); }, &constraints);
    cpSpaceRemoveBody(_space, body.getBody());
    // Its joints leave the simulation with it, at once rather than at the
    // next step: until then a partner put to rest would gather it, and taking
    // the joint out later would wake that partner again. They wait without a
    // word (a disabled body is an ordinary state) and return with the body.
    for (cpConstraint* c : constraints) {
        if (cpConstraintGetSpace(c) == _space && holdReason(c, 0.0) == Hold::APART) {
            cpSpaceRemoveConstraint(_space, c);
            _held.push_back({c, true});
        }
    }
}

bool PhysicsWorldInfo::containsBody(const PhysicsBodyInfo& body) const {
    return cpSpaceContainsBody(_space, body.getBody());
}

void PhysicsWorldInfo::addShape(PhysicsShapeInfo& shape) {
    for (cpShape* s : shape.getShapes()) {
        if (!cpSpaceContainsShape(_space, s) && !cpShapeGetSpace(s)) {
            cpSpaceAddShape(_space, s);
        }
    }
}

void PhysicsWorldInfo::removeShape(PhysicsShapeInfo& shape) {
    for (cpShape* s : shape.getShapes()) {
        if (cpSpaceContainsShape(_space, s)) {
            cpSpaceRemoveShape(_space, s);
        }
    }
}

void PhysicsWorldInfo::addJoint(PhysicsJointInfo& joint) {
    for (cpConstraint* c : joint.getConstraints()) {
        if (cpSpaceContainsConstraint(_space, c) || cpConstraintGetSpace(c) || isHeld(c)) {
            continue;
        }
        // In the space, the constraint joins the library's lists of both
        // bodies at once: one in another space must not be reached through
        // it. It waits without a word: its body may enter this space before
        // the step (one queued while the space was locked enters after its
        // joints).
        if (holdReason(c, 0.0) == Hold::APART) {
            _held.push_back({c, false});
        } else {
            admit(c);
        }
    }
}

void PhysicsWorldInfo::removeJoint(PhysicsJointInfo& joint) {
    for (cpConstraint* c : joint.getConstraints()) {
        if (cpSpaceContainsConstraint(_space, c)) {
            cpSpaceRemoveConstraint(_space, c);
        }
        _held.erase(std::remove_if(_held.begin(), _held.end(), [c](const Held& h) { return h.constraint == c; }),
                    _held.end());
    }
}

bool PhysicsWorldInfo::isHeld(const cpConstraint* c) const {
    return std::any_of(_held.begin(), _held.end(), [c](const Held& h) { return h.constraint == c; });
}

void PhysicsWorldInfo::holdUnsolvable(double dt) {
    std::vector<cpConstraint*> constraints;
    cpSpaceEachConstraint(_space, collect<cpConstraint>, &constraints);
    for (cpConstraint* c : constraints) {
        const Hold reason = holdReason(c, dt);
        if (reason != Hold::NONE) {
            cpSpaceRemoveConstraint(_space, c);
            _held.push_back({c, true});
            tell(c, reason);
        }
    }
    for (auto it = _held.begin(); it != _held.end();) {
        const Hold reason = holdReason(it->constraint, dt);
        if (reason == Hold::NONE) {
            admit(it->constraint);
            it = _held.erase(it);
            continue;
        }
        if (!it->told) {
            it->told = true;
            tell(it->constraint, reason);
        }
        ++it;
    }
}

bool PhysicsWorldInfo::isLocked() const { return cpSpaceIsLocked(_space); }

void PhysicsWorldInfo::step(float delta) {
    // No step back in time, nor an endless one; none from inside a callback.
    if (!(delta > 0.0f && std::isfinite(delta)) || isLocked()) {
        return;
    }
    if (!letGoOfOtherSpaces()) {
        log("PhysicsWorld: a step is skipped: a joint of another world that is stepping now reaches a body of this "
            "world");
        return;
    }
    takeOutLost(delta);
    holdUnsolvable(delta);
    cpSpaceStep(_space, delta);
    // What the solver left, before anything reads or sets it.
    takeOutLost(0.0);
}

bool PhysicsWorldInfo::letGoOfOtherSpaces() {
    // The library walks the joints of its moving bodies to group them for
    // resting, into whatever space a joint is in: a body of this space
    // jointed in another one (a static body there turned dynamic here) would
    // get grouping pointers that the other space finds dangling at its next
    // step. That joint waits out of its own space, held by its world, until
    // that world can simulate both of its moving bodies.
    std::vector<cpBody*> bodies;
    cpSpaceEachBody(_space, collect<cpBody>, &bodies);
    std::vector<cpConstraint*> foreign;
    for (cpBody* body : bodies) {
        cpBodyEachConstraint(
            body,
            [](cpBody*, cpConstraint* c, void* data) {
                auto* list = static_cast<std::vector<cpConstraint*>*>(data);
                if (std::find(list->begin(), list->end(), c) == list->end()) {
                    list->push_back(c);
                }
            },
            &foreign);
    }
    for (cpConstraint* c : foreign) {
        cpSpace* other = cpConstraintGetSpace(c);
        if (!other || other == _space) {
            continue;
        }
        if (cpSpaceIsLocked(other)) {
            return false;
        }
        auto* owner = static_cast<PhysicsWorldInfo*>(cpSpaceGetUserData(other));
        owner->holdOut(c);
    }
    return true;
}

void PhysicsWorldInfo::holdOut(cpConstraint* c) {
    const Hold reason = holdReason(c, 0.0);
    if (reason == Hold::NONE || !cpSpaceContainsConstraint(_space, c)) {
        return;
    }
    cpSpaceRemoveConstraint(_space, c);
    _held.push_back({c, true});
    tell(c, reason);
}

void PhysicsWorldInfo::takeOutLost(double dt) {
    std::vector<cpBody*> bodies;
    cpSpaceEachBody(_space, collect<cpBody>, &bodies);
    for (cpBody* body : bodies) {
        auto* info = static_cast<PhysicsBodyInfo*>(cpBodyGetUserData(body));
        if (!info || info->canStep(dt) || !cpSpaceContainsBody(_space, body)) {
            continue;
        }
        info->settle();
        log("PhysicsWorld: a body leaves the simulation: its position or motion is no longer finite, or past what "
            "the engine holds (it is stopped and disabled)");
        if (_lost) {
            _lost(*info);
        }
        // Out of the space whatever the owner did: the library must not step it.
        removeBody(*info);
        info->clearLost();
    }
}

void PhysicsWorldInfo::runUnlocked(const void* key, std::function<void()> fn) {
    if (!isLocked()) {
        fn();
        return;
    }
    auto* pending = new std::function<void()>(std::move(fn));
    const bool added = cpSpaceAddPostStepCallback(
        _space,
        [](cpSpace*, void*, void* data) {
            auto* call = static_cast<std::function<void()>*>(data);
            (*call)();
            delete call;
        },
        const_cast<void*>(key), pending);
    if (!added) {
        delete pending;
    }
}

void PhysicsWorldInfo::rayCast(const Vec2& start, const Vec2& end, const RayFunc& func) {
    RayRecord record{&func};
    cpSpaceSegmentQuery(
        _space, PhysicsHelper::point2cpv(start), PhysicsHelper::point2cpv(end), 0.0, CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, cpVect, cpVect normal, cpFloat alpha, void* data) {
            if (PhysicsShape* found = PhysicsShapeInfo::shapeOf(shape)) {
                (*static_cast<RayRecord*>(data)->func)(*found, PhysicsHelper::cpv2point(normal),
                                                       static_cast<float>(alpha));
            }
        },
        &record);
}

void PhysicsWorldInfo::queryRect(const Rect& rect, const ShapeFunc& func) {
    const cpBB box = cpBBNew(rect.origin.x, rect.origin.y, rect.origin.x + rect.size.width,
                             rect.origin.y + rect.size.height);
    cpSpaceBBQuery(
        _space, box, CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, void* data) {
            if (PhysicsShape* found = PhysicsShapeInfo::shapeOf(shape)) {
                (*static_cast<const ShapeFunc*>(data))(*found);
            }
        },
        const_cast<ShapeFunc*>(&func));
}

void PhysicsWorldInfo::queryPoint(const Vec2& point, const ShapeFunc& func) {
    cpSpacePointQuery(
        _space, PhysicsHelper::point2cpv(point), 0.0, CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, cpVect, cpFloat, cpVect, void* data) {
            if (PhysicsShape* found = PhysicsShapeInfo::shapeOf(shape)) {
                (*static_cast<const ShapeFunc*>(data))(*found);
            }
        },
        const_cast<ShapeFunc*>(&func));
}

PhysicsShape* PhysicsWorldInfo::nearestAt(const Vec2& point) {
    cpPointQueryInfo info;
    cpShape* shape = cpSpacePointQueryNearest(_space, PhysicsHelper::point2cpv(point), 0.0, CP_SHAPE_FILTER_ALL, &info);
    return PhysicsShapeInfo::shapeOf(shape);
}

} // namespace kiln
