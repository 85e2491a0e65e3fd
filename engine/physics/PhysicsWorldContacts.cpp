// The world's contact callbacks, queries and debug drawing.
#include <algorithm>

#include "scene/EventDispatcher.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsDebugDraw.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"
#include "physics/chipmunk/PhysicsWorldInfo.h"
#include "scene/Scene.h"

namespace kiln {

namespace {

// Shared by every query: a query started inside another's callback resets it for both.
bool s_queryContinues = true;

} // namespace

// --- contacts -------------------------------------------------------------------------

void PhysicsWorld::dispatch(PhysicsContact& contact, int code) {
    // The event code and the world are stored on the contact itself, so listeners read both from
    // it; with no event dispatcher in the scene the contact is set up but goes nowhere.
    contact.setEventCode(static_cast<PhysicsContact::EventCode>(code));
    contact.setWorld(this);
    if (EventDispatcher* dispatcher = _scene->getEventDispatcher()) {
        dispatcher->dispatchEvent(&contact);
    }
}

// Returns whether the library should solve this pair. A joint that forbids collision is checked
// first, then the notification masks, then the group or collision masks.
bool PhysicsWorld::collisionBeginCallback(PhysicsContact& contact) {
    PhysicsShape* a = contact.getShapeA();
    PhysicsShape* b = contact.getShapeB();
    PhysicsBody* bodyA = a->getBody();
    PhysicsBody* bodyB = b->getBody();

    // Bodies held by a joint that disallows their collision never meet.
    if (bodyA && bodyB) {
        std::vector<PhysicsJoint*> joints = bodyA->getJoints();
        for (PhysicsJoint* joint : joints) {
            // Joints that allow collision are skipped, and so are joints absent from this world's
            // list, so only a joint the world currently holds can keep the pair apart.
            if (joint->isCollisionEnabled() || std::find(_joints.begin(), _joints.end(), joint) == _joints.end()) {
                continue;
            }
            if (joint->otherBody(bodyA) == bodyB) {
                // With notification off, pre-solve, post-solve and separate stay silent for this
                // contact too.
                contact.setNotificationEnable(false);
                return false;
            }
        }
    }

    // Both directions must match for listeners to hear of the contact. For example, category 0x1
    // against contact-test 0x2 gives 0, so the contact is silenced. Whether the bodies collide is
    // decided separately below.
    if ((a->getCategoryBitmask() & b->getContactTestBitmask()) == 0 ||
        (a->getContactTestBitmask() & b->getCategoryBitmask()) == 0) {
        contact.setNotificationEnable(false);
    }

    bool collides;
    // A shared nonzero group overrides the masks: a positive group always collides and a negative
    // one never does. For example, groups -3 and -3 give false whatever the bitmasks say.
    if (a->getGroup() != 0 && a->getGroup() == b->getGroup()) {
        collides = a->getGroup() > 0;
    } else {
        collides = (a->getCategoryBitmask() & b->getCollisionBitmask()) != 0 &&
                   (b->getCategoryBitmask() & a->getCollisionBitmask()) != 0;
    }

    // BEGIN goes out even when collides is false, so listeners see pairs that will not be solved.
    if (contact.isNotificationEnabled()) {
        dispatch(contact, static_cast<int>(PhysicsContact::EventCode::BEGIN));
    }
    // A pair the masks reject returns false without consulting the contact's result.
    return collides ? contact.resetResult() : false;
}

bool PhysicsWorld::collisionPreSolveCallback(PhysicsContact& contact) {
    // A silenced contact is still solved; it just raises no event.
    if (!contact.isNotificationEnabled()) {
        return true;
    }
    dispatch(contact, static_cast<int>(PhysicsContact::EventCode::PRESOLVE));
    return contact.resetResult();
}

void PhysicsWorld::collisionPostSolveCallback(PhysicsContact& contact) {
    if (contact.isNotificationEnabled()) {
        dispatch(contact, static_cast<int>(PhysicsContact::EventCode::POSTSOLVE));
    }
}

void PhysicsWorld::collisionSeparateCallback(PhysicsContact& contact) {
    if (contact.isNotificationEnabled() && !_destroying) {
        dispatch(contact, static_cast<int>(PhysicsContact::EventCode::SEPARATE));
    }
}

// --- queries ---------------------------------------------------------------------------

void PhysicsWorld::rayCast(PhysicsQueryRayCastCallbackFunc func, const Vec2& point1, const Vec2& point2,
                           void* data) {
    if (!func) {
        return;
    }
    // The flag is reset before each query. Once a callback returns false, later hits are ignored,
    // but the library may still call the lambda for them.
    s_queryContinues = true;
    _info->rayCast(point1, point2, [&](PhysicsShape& shape, const Vec2& normal, float fraction) {
        if (!s_queryContinues) {
            return;
        }
        PhysicsRayCastInfo info;
        info.shape = &shape;
        info.start = point1;
        info.end = point2;
        // Interpolates along the ray. For example, from (0,0) to (10,20) at fraction 0.25 the
        // contact is (2.5,5).
        info.contact = Vec2(point1.x + (point2.x - point1.x) * fraction, point1.y + (point2.y - point1.y) * fraction);
        info.normal = normal;
        info.fraction = fraction;
        s_queryContinues = func(*this, info, data);
    });
}

void PhysicsWorld::queryRect(PhysicsQueryRectCallbackFunc func, const Rect& rect, void* data) {
    if (!func) {
        return;
    }
    s_queryContinues = true;
    _info->queryRect(rect, [&](PhysicsShape& shape) {
        if (s_queryContinues) {
            s_queryContinues = func(*this, shape, data);
        }
    });
}

void PhysicsWorld::queryPoint(PhysicsQueryPointCallbackFunc func, const Vec2& point, void* data) {
    if (!func) {
        return;
    }
    s_queryContinues = true;
    _info->queryPoint(point, [&](PhysicsShape& shape) {
        if (s_queryContinues) {
            s_queryContinues = func(*this, shape, data);
        }
    });
}

// Collects every shape at the point. It does not stop early and leaves the shared query flag
// untouched.
Vector<PhysicsShape*> PhysicsWorld::getShapes(const Vec2& point) const {
    Vector<PhysicsShape*> shapes;
    _info->queryPoint(point, [&](PhysicsShape& shape) { shapes.pushBack(&shape); });
    return shapes;
}

PhysicsShape* PhysicsWorld::getShape(const Vec2& point) const { return _info->nearestAt(point); }

// --- debug drawing -----------------------------------------------------------------------

void PhysicsWorld::debugDraw() {
    // Created on first use. If creation fails, nothing is drawn and creation is tried again on the
    // next call.
    if (!_debugDraw) {
        _debugDraw = PhysicsDebugDraw::create(*this);
        if (!_debugDraw) {
            return;
        }
    }
    if (_bodies.empty()) {
        // Nothing left to outline: the last drawing would stay on screen.
        _debugDraw->clear();
        return;
    }
    // If begin fails the frame is skipped, and end is never called without a successful begin.
    if (!_debugDraw->begin()) {
        return;
    }
    // The mask is read bit by bit. For example, a mask of 3 draws both shapes and joints.
    if (_debugDrawMask & DEBUGDRAW_SHAPE) {
        for (PhysicsBody* body : _bodies) {
            // A disabled body's shapes are not outlined, while joints below are drawn whatever the
            // state of their bodies.
            if (!body->isEnabled()) {
                continue;
            }
            for (PhysicsShape* shape : body->getShapes()) {
                _debugDraw->drawShape(*shape);
            }
        }
    }
    if (_debugDrawMask & DEBUGDRAW_JOINT) {
        for (PhysicsJoint* joint : _joints) {
            _debugDraw->drawJoint(*joint);
        }
    }
    _debugDraw->end();
}

} // namespace kiln
