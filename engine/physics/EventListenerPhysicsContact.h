#pragma once

#include <functional>

#include "core/EventListenerCustom.h"

namespace kiln {

class Event;
class PhysicsBody;
class PhysicsContact;
class PhysicsContactPostSolve;
class PhysicsContactPreSolve;
class PhysicsShape;

// Hears the contact events of physics worlds. The answers of begin and
// pre-solve decide whether the library solves the pair.
class EventListenerPhysicsContact : public EventListenerCustom {
public:
    static EventListenerPhysicsContact* create();

    bool checkAvailable() override;
    EventListenerPhysicsContact* clone() override;
    virtual bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) { return true; }

    std::function<bool(PhysicsContact& contact)> onContactBegin;
    std::function<bool(PhysicsContact& contact, PhysicsContactPreSolve& solve)> onContactPreSolve;
    std::function<void(PhysicsContact& contact, const PhysicsContactPostSolve& solve)> onContactPostSolve;
    std::function<void(PhysicsContact& contact)> onContactSeparate;

protected:
    bool init();
    void onEvent(Event* event);
    void copyCallbacksTo(EventListenerPhysicsContact& other) const;
};

// Only pairs of two given bodies, in either order.
class EventListenerPhysicsContactWithBodies : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithBodies* create(PhysicsBody* bodyA, PhysicsBody* bodyB);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithBodies* clone() override;

protected:
    PhysicsBody* _a = nullptr;
    PhysicsBody* _b = nullptr;
};

// Only pairs of two given shapes, in either order.
class EventListenerPhysicsContactWithShapes : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithShapes* create(PhysicsShape* shapeA, PhysicsShape* shapeB);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithShapes* clone() override;

protected:
    PhysicsShape* _a = nullptr;
    PhysicsShape* _b = nullptr;
};

// Only pairs where either shape is of a group.
class EventListenerPhysicsContactWithGroup : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithGroup* create(int group);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithGroup* clone() override;

protected:
    int _group = 0;
};

} // namespace kiln
