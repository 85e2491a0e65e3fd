/*
 * Runs a scene's physics world. It owns the library space through its glue, lists its bodies and
 * joints, and steps the space either from the scene's update or from explicit step calls. Every
 * membership change goes through an OrDelay function, which applies it at once when the space is
 * unlocked and otherwise queues it. Add and remove queues cancel each other for the same object,
 * and update drains the queues before stepping. A joint can be destroyed while its removal is
 * still queued, so a count of queued removals and a destroy mark hold off its deletion until the
 * last queue lets go. Shapes and bodies that change while the space is locked are resynced through
 * runUnlocked.
 */
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <memory>
#include <new>

#include "physics/PhysicsBody.h"
#include "physics/PhysicsDebugDraw.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsObjectWatch.h"
#include "physics/PhysicsShape.h"
#include "physics/chipmunk/PhysicsBodyInfo.h"
#include "physics/chipmunk/PhysicsJointInfo.h"
#include "physics/chipmunk/PhysicsShapeInfo.h"
#include "physics/chipmunk/PhysicsWorldInfo.h"
#include "scene/Scene.h"

namespace kiln {

namespace {

template <typename T>
bool contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename T>
void erase(std::vector<T*>& list, const T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) {
        list.erase(it);
    }
}

} // namespace

PhysicsWorld* PhysicsWorld::construct(Scene& scene) {
    auto* world = new (std::nothrow) PhysicsWorld();
    // When init fails, the partly built world is deleted and null is returned.
    if (world && world->init(scene)) {
        return world;
    }
    delete world;
    return nullptr;
}

bool PhysicsWorld::init(Scene& scene) {
    _info = PhysicsWorldInfo::create(this);
    if (!_info) {
        return false;
    }
    _scene = &scene;
    _info->setGravity(_gravity);
    // A body the library can no longer simulate leaves it disabled, so that
    // what the game sees agrees with what is simulated.
    _info->setLostBodyFunc([this](PhysicsBodyInfo& info) {
        for (PhysicsBody* body : _bodies) {
            if (body->getInfo() == &info) {
                body->setEnable(false);
                return;
            }
        }
    });
    return true;
}

PhysicsWorld::~PhysicsWorld() {
    // Listeners hear that the world is gone before any of its members are torn down.
    physicsObjectGone(this);
    _destroying = true;
    if (_info) {
        // Joints are destroyed first, so each body has lost its joints before it leaves the space.
        removeAllJoints(true);
        removeAllBodies();
        // Bodies and joints still waiting for the space are let go; the
        // space is not locked here, so nothing is queued any more.
        _delayAddBodies.clear();
        _delayRemoveBodies.clear();
        _delayAddJoints.clear();
        std::vector<PhysicsJoint*> removes;
        // The swap empties the member list before iterating. finishJointRemoval deletes each
        // marked joint once its last queue drops it.
        removes.swap(_delayRemoveJoints);
        for (PhysicsJoint* joint : removes) {
            finishJointRemoval(joint);
        }
    }
    delete _debugDraw;
    delete _info;
}

// --- settings ------------------------------------------------------------------------

void PhysicsWorld::setGravity(const Vec2& gravity) {
    for (PhysicsBody* body : _bodies) {
        if (!body->isGravityEnabled()) {
            // A body that ignores gravity carries a constant force that cancels it, set by
            // doAddBody as -gravity times mass, and here it gains the difference. For example,
            // gravity going from (0,-10) to (0,-20) on mass 2 raises that force from (0,20) to
            // (0,40).
            body->applyForce((_gravity - gravity) * body->getMass());
        }
    }
    _gravity = gravity;
    _info->setGravity(gravity);
}

void PhysicsWorld::setSpeed(float speed) {
    // Negative speeds are ignored; zero is accepted and makes automatic steps zero length.
    if (speed >= 0.0f) {
        _speed = speed;
    }
}

void PhysicsWorld::setUpdateRate(int rate) {
    if (rate > 0) {
        _updateRate = rate;
    }
}

void PhysicsWorld::setSubsteps(int steps) {
    if (steps > 0) {
        // Each substep is a library step every frame: a huge count freezes.
        _substeps = steps < kMaxSubsteps ? steps : kMaxSubsteps;
        if (steps > 1) {
            // More than one substep also sets the rate back to one, so steps run on every
            // automatic update.
            _updateRate = 1;
        }
    }
}

void PhysicsWorld::setDebugDrawMask(int mask) {
    if (mask == DEBUGDRAW_NONE) {
        // Only the NONE mask frees the debug drawer; other masks keep it.
        delete _debugDraw;
        _debugDraw = nullptr;
    }
    _debugDrawMask = mask;
}

// --- stepping ------------------------------------------------------------------------

void PhysicsWorld::step(float delta) {
    if (!_autoStep) {
        // Explicit steps count only when automatic stepping is off, and they bypass rate, speed
        // and substeps.
        update(delta, true);
    }
}

void PhysicsWorld::update(float delta, bool userCall) {
    // Asked from inside a callback of the library: the space cannot step
    // or take changes now, and the delay lists wait for a later call.
    if (_info->isLocked()) {
        return;
    }
    // Joints are drained before bodies, and the loop repeats until all four queues are empty.
    while (_delayDirty) {
        updateJoints();
        updateBodies();
        _delayDirty = !_delayAddBodies.empty() || !_delayRemoveBodies.empty() || !_delayAddJoints.empty() ||
                      !_delayRemoveJoints.empty();
    }

    auto stepOnce = [this](float dt) {
        _info->step(dt);
        // A copy: a body update may move nodes whose hooks change the list.
        Vector<PhysicsBody*> bodies = _bodies;
        for (PhysicsBody* body : bodies) {
            body->update(dt);
        }
    };

    if (userCall) {
        stepOnce(delta);
    } else {
        _updateTime += delta;
        if (++_updateRateCount >= _updateRate) {
            // For example, with rate 2, speed 1 and 1/60 frames, the second frame takes one step
            // of 1/30. With four substeps, which forces rate 1, a 1/60 frame takes four steps of
            // 1/240.
            const float dt = _updateTime * _speed / static_cast<float>(_substeps);
            for (int i = 0; i < _substeps; ++i) {
                stepOnce(dt);
            }
            _updateRateCount = 0;
            _updateTime = 0.0f;
        }
    }

    if (_debugDrawMask != DEBUGDRAW_NONE) {
        debugDraw();
    }
}

// --- bodies -------------------------------------------------------------------------

PhysicsBody* PhysicsWorld::getBody(int tag) const {
    // Returns the first body with the tag in list order, because tags need not be unique.
    for (PhysicsBody* body : _bodies) {
        if (body->getTag() == tag) {
            return body;
        }
    }
    return nullptr;
}

void PhysicsWorld::addBody(PhysicsBody* body) {
    // A body already in this world is left as it is; a body from another world leaves that world
    // first.
    if (!body || body->getWorld() == this) {
        return;
    }
    if (body->getWorld()) {
        body->removeFromWorld();
    }
    addBodyOrDelay(body);
    // The list and the world pointer are updated whether the library add happened now or was
    // queued.
    _bodies.pushBack(body);
    body->_world = this;
}

void PhysicsWorld::addBodyOrDelay(PhysicsBody* body) {
    // A body removed and added again within one locked period only cancels its pending removal,
    // because it never left the space.
    if (_delayRemoveBodies.contains(body)) {
        _delayRemoveBodies.eraseObject(body);
        return;
    }
    if (!_info->isLocked()) {
        doAddBody(body);
    } else if (!_delayAddBodies.contains(body)) {
        _delayAddBodies.pushBack(body);
        _delayDirty = true;
    }
}

bool PhysicsWorld::wantsInSpace(const PhysicsBody* body) const {
    // A body still queued for adding counts as out, so syncs do not place its shapes ahead of the
    // body.
    return body && body->getWorld() == this && body->isEnabled() &&
           !_delayAddBodies.contains(const_cast<PhysicsBody*>(body));
}

void PhysicsWorld::doAddBody(PhysicsBody* body) {
    // A disabled body stays listed but is kept out of the space.
    if (!body->isEnabled()) {
        return;
    }
    if (!body->isGravityEnabled()) {
        body->applyForce(-_gravity * body->getMass());
    }
    // Only dynamic bodies enter the space as bodies, but the shapes of other bodies are still
    // added.
    if (body->isDynamic()) {
        _info->addBody(*body->getInfo());
    }
    for (PhysicsShape* shape : body->getShapes()) {
        addShape(shape);
    }
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->getWorld() != this) {
        return;
    }
    // Its joints are destroyed, each removed by the world that lists it
    // (this one, another one or none), so that no world keeps a freed one.
    std::vector<PhysicsJoint*> joints = body->_joints;
    for (PhysicsJoint* joint : joints) {
        PhysicsJoint::destroy(joint);
    }
    body->_joints.clear();

    body->retain();  // the lists below may hold the last references
    removeBodyOrDelay(body);
    _bodies.eraseObject(body);
    body->_world = nullptr;
    body->release();
}

void PhysicsWorld::removeBody(int tag) {
    if (PhysicsBody* body = getBody(tag)) {
        removeBody(body);
    }
}

void PhysicsWorld::removeBodyOrDelay(PhysicsBody* body) {
    // A body still waiting to be added never entered the space, so dropping it from the queue is
    // enough.
    if (_delayAddBodies.contains(body)) {
        _delayAddBodies.eraseObject(body);
        return;
    }
    if (!_info->isLocked()) {
        doRemoveBody(body);
    } else if (!_delayRemoveBodies.contains(body)) {
        _delayRemoveBodies.pushBack(body);
        _delayDirty = true;
    }
}

void PhysicsWorld::doRemoveBody(PhysicsBody* body) {
    if (!body->isGravityEnabled()) {
        // This takes back the force that cancelled gravity, so the body leaves without it.
        body->applyForce(_gravity * body->getMass());
    }
    for (PhysicsShape* shape : body->getShapes()) {
        // The shapes leave the space before their body.
        _info->removeShape(*shape->getInfo());
    }
    _info->removeBody(*body->getInfo());
}

void PhysicsWorld::removeAllBodies() {
    Vector<PhysicsBody*> bodies = _bodies;
    for (PhysicsBody* body : bodies) {
        // Unlike removeBody, this leaves the bodies' joints alone and clears each world pointer
        // directly.
        removeBodyOrDelay(body);
        body->_world = nullptr;
    }
    _bodies.clear();
}

void PhysicsWorld::updateBodies() {
    if (_info->isLocked()) {
        return;
    }
    // The queues are emptied before they are processed, and each queued body then goes through the
    // same do function as an immediate change.
    Vector<PhysicsBody*> adds = _delayAddBodies;
    _delayAddBodies.clear();
    for (PhysicsBody* body : adds) {
        doAddBody(body);
    }
    Vector<PhysicsBody*> removes = _delayRemoveBodies;
    _delayRemoveBodies.clear();
    for (PhysicsBody* body : removes) {
        doRemoveBody(body);
    }
}

// --- shapes and library membership ----------------------------------------------------

void PhysicsWorld::addShape(PhysicsShape* shape) {
    if (!shape) {
        return;
    }
    if (_info->isLocked()) {
        // While the space is locked, the change is deferred to syncShape, which decides when it
        // runs whether the shape belongs in the space.
        syncShape(shape);
        return;
    }
    // Shapes of a body kept out of the space (disabled, or waiting to
    // enter) stay out with it.
    PhysicsBody* body = shape->getBody();
    // Shapes with no body, or whose body belongs to another world, are still added.
    if (body && body->getWorld() == this && !wantsInSpace(body)) {
        return;
    }
    _info->addShape(*shape->getInfo());
}

void PhysicsWorld::removeShape(PhysicsShape* shape) {
    if (!shape) {
        return;
    }
    if (_info->isLocked()) {
        syncShape(shape);
        return;
    }
    _info->removeShape(*shape->getInfo());
}

void PhysicsWorld::syncShape(PhysicsShape* shape) {
    // Kept alive until the change is done (or dropped for a pending one).
    shape->retain();
    // The shared pointer releases the shape once the last copy of the closure is gone, whether the
    // closure ran or was dropped.
    std::shared_ptr<PhysicsShape> hold(shape, [](PhysicsShape* s) { s->release(); });
    _info->runUnlocked(shape->getInfo(), [this, hold] {
        PhysicsBody* body = hold->getBody();
        PhysicsShapeInfo& info = *hold->getInfo();
        const bool wanted = wantsInSpace(body);
        // The shape counts as moved when it has no body, or when its glue is attached to a library
        // body other than its body's current one; it then leaves the space before being attached
        // again.
        const bool moved = !body || info.getLibraryBody() != body->getInfo()->getBody();
        if (!wanted || moved) {
            _info->removeShape(info);
        }
        info.setBody(body ? body->getInfo() : nullptr);
        if (wanted) {
            _info->addShape(info);
        }
    });
}

void PhysicsWorld::syncBody(PhysicsBody* body) {
    body->retain();
    std::shared_ptr<PhysicsBody> hold(body, [](PhysicsBody* b) { b->release(); });
    _info->runUnlocked(body->getInfo(), [this, hold] {
        // Unwanted bodies and non-dynamic bodies are taken out of the space as bodies; their
        // shapes are synced separately.
        if (wantsInSpace(hold.get()) && hold->isDynamic()) {
            _info->addBody(*hold->getInfo());
        } else {
            _info->removeBody(*hold->getInfo());
        }
    });
}

// --- joints -------------------------------------------------------------------------

void PhysicsWorld::addJoint(PhysicsJoint* joint) {
    if (!joint) {
        return;
    }
    if (joint->getWorld() && joint->getWorld() != this) {
        // A joint from another world leaves it first; that world may only queue the removal.
        joint->removeFormWorld();
    }
    if (joint->getWorld() == this) {
        return;  // already listed: a second add would list it twice
    }
    addJointOrDelay(joint);
    _joints.push_back(joint);
    joint->_world = this;
}

void PhysicsWorld::addJointOrDelay(PhysicsJoint* joint) {
    // This cancels a queued removal and balances the count that was raised when it was queued.
    if (contains(_delayRemoveJoints, joint)) {
        erase(_delayRemoveJoints, joint);
        --joint->_queuedRemovals;
        return;
    }
    if (!_info->isLocked()) {
        doAddJoint(joint);
    } else if (!contains(_delayAddJoints, joint)) {
        _delayAddJoints.push_back(joint);
        _delayDirty = true;
    }
}

void PhysicsWorld::doAddJoint(PhysicsJoint* joint) {
    if (joint && joint->getInfo()) {
        _info->addJoint(*joint->getInfo());
    }
}

void PhysicsWorld::destroyJoint(PhysicsJoint* joint) {
    if (joint->_bodyA) {
        joint->_bodyA->removeJoint(joint);
    }
    if (joint->_bodyB) {
        joint->_bodyB->removeJoint(joint);
    }
    // A pending queued removal means the library still holds the joint, so deletion waits for
    // finishJointRemoval, but listeners are told now.
    if (joint->_queuedRemovals > 0) {
        joint->_destroyMark = true;
        // Destroyed for its users now; the library lets go of it later.
        physicsObjectGone(joint);
    } else {
        delete joint;
    }
}

void PhysicsWorld::finishJointRemoval(PhysicsJoint* joint) {
    doRemoveJoint(joint);
    // A joint marked as destroyed is deleted only when this was the last queue holding it.
    --joint->_queuedRemovals;
    if (joint->_destroyMark) {
        if (joint->_queuedRemovals == 0) {
            delete joint;
        }
        return;
    }
    // Taken into another world meanwhile: that world could not place it
    // while it was still in this space.
    if (joint->_world && joint->_world != this) {
        // The add waiting in the other world is applied or queued there now that this space has
        // let go of the joint.
        joint->_world->addJointOrDelay(joint);
    }
}

void PhysicsWorld::removeJoint(PhysicsJoint* joint, bool destroy) {
    if (!joint || joint->getWorld() != this) {
        return;
    }
    removeJointOrDelay(joint);
    _joints.remove(joint);
    joint->_world = nullptr;
    if (destroy) {
        destroyJoint(joint);
    }
}

void PhysicsWorld::removeJointOrDelay(PhysicsJoint* joint) {
    if (contains(_delayAddJoints, joint)) {
        // A joint still waiting to be added never entered the space, so removing it from the queue
        // is enough.
        erase(_delayAddJoints, joint);
        return;
    }
    if (!_info->isLocked()) {
        doRemoveJoint(joint);
    } else if (!contains(_delayRemoveJoints, joint)) {
        _delayRemoveJoints.push_back(joint);
        // A joint sits in this world's removal queue at most once, and each world that queues it
        // adds one to the count.
        ++joint->_queuedRemovals;
        _delayDirty = true;
    }
}

void PhysicsWorld::doRemoveJoint(PhysicsJoint* joint) {
    if (joint && joint->getInfo()) {
        _info->removeJoint(*joint->getInfo());
    }
}

void PhysicsWorld::removeAllJoints(bool destroy) {
    std::list<PhysicsJoint*> joints = _joints;
    for (PhysicsJoint* joint : joints) {
        removeJointOrDelay(joint);
        joint->_world = nullptr;
        if (destroy) {
            // Joints with a removal queued in a locked space are only marked here;
            // finishJointRemoval deletes them later.
            destroyJoint(joint);
        }
    }
    _joints.clear();
}

void PhysicsWorld::updateJoints() {
    if (_info->isLocked()) {
        return;
    }
    std::vector<PhysicsJoint*> adds = _delayAddJoints;
    _delayAddJoints.clear();
    for (PhysicsJoint* joint : adds) {
        doAddJoint(joint);
    }
    std::vector<PhysicsJoint*> removes = _delayRemoveJoints;
    _delayRemoveJoints.clear();
    for (PhysicsJoint* joint : removes) {
        // Removals finish through finishJointRemoval, so marked joints get deleted and joints that
        // moved on reach their new world.
        finishJointRemoval(joint);
    }
}

} // namespace kiln
