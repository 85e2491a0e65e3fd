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

// Whether the library can solve the constraint: one of its bodies must be
// able to move (to rotate, for the kinds that act on angles). Between two
// bodies that cannot, it divides by a zero mass or moment and ends the
// process ("Unsolvable constraint", "Body's angle is invalid").
bool solvable(const cpConstraint* c) {
    const cpBody* a = cpConstraintGetBodyA(c);
    const cpBody* b = cpConstraintGetBodyB(c);
    const bool angular = cpConstraintIsGearJoint(c) || cpConstraintIsDampedRotarySpring(c) ||
                         cpConstraintIsRotaryLimitJoint(c) || cpConstraintIsRatchetJoint(c) ||
                         cpConstraintIsSimpleMotor(c);
    if (angular) {
        return a->i_inv > 0.0 || b->i_inv > 0.0;
    }
    return a->m_inv > 0.0 || b->m_inv > 0.0;
}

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
    }
}

void PhysicsWorldInfo::removeBody(PhysicsBodyInfo& body) {
    if (cpSpaceContainsBody(_space, body.getBody())) {
        cpSpaceRemoveBody(_space, body.getBody());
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
        if (!cpSpaceContainsConstraint(_space, c) && !cpConstraintGetSpace(c) &&
            std::find(_held.begin(), _held.end(), c) == _held.end()) {
            cpSpaceAddConstraint(_space, c);
        }
    }
}

void PhysicsWorldInfo::removeJoint(PhysicsJointInfo& joint) {
    for (cpConstraint* c : joint.getConstraints()) {
        if (cpSpaceContainsConstraint(_space, c)) {
            cpSpaceRemoveConstraint(_space, c);
        }
        _held.erase(std::remove(_held.begin(), _held.end(), c), _held.end());
    }
}

void PhysicsWorldInfo::holdUnsolvable() {
    std::vector<cpConstraint*> constraints;
    cpSpaceEachConstraint(_space, collect<cpConstraint>, &constraints);
    for (cpConstraint* c : constraints) {
        if (!solvable(c)) {
            cpSpaceRemoveConstraint(_space, c);
            _held.push_back(c);
        }
    }
    for (auto it = _held.begin(); it != _held.end();) {
        if (solvable(*it)) {
            cpSpaceAddConstraint(_space, *it);
            it = _held.erase(it);
        } else {
            ++it;
        }
    }
}

bool PhysicsWorldInfo::isLocked() const { return cpSpaceIsLocked(_space); }

void PhysicsWorldInfo::step(float delta) {
    // No step back in time, nor an endless one; none from inside a callback.
    if (delta > 0.0f && std::isfinite(delta) && !isLocked()) {
        holdUnsolvable();
        cpSpaceStep(_space, delta);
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
