/*
 * Listens for the physics contact custom event and turns each contact into a call to one of four
 * user callbacks, chosen by the contact's event code. Every callback is gated by hitTest. The
 * three variants here override hitTest to accept only a given pair of bodies, a given pair of
 * shapes, or one collision group; that filter is set once in their create, after init succeeds.
 * clone builds a fresh listener with the same filter and copies the callbacks, so the copy reacts
 * to the same contacts.
 */
#include "physics/EventListenerPhysicsContact.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsShape.h"

namespace kiln {

bool EventListenerPhysicsContact::init() {
    // Every event delivered under the contact event name goes through onEvent.
    return EventListenerCustom::init(PHYSICSCONTACT_EVENT_NAME, [this](EventCustom* event) { onEvent(event); });
}

EventListenerPhysicsContact* EventListenerPhysicsContact::create() {
    return createAutoreleased(new (std::nothrow) EventListenerPhysicsContact(),
                              [](EventListenerPhysicsContact* listener) { return listener->init(); });
}

bool EventListenerPhysicsContact::checkAvailable() {
    // A listener with no callback set has nothing to do.
    return onContactBegin || onContactPreSolve || onContactPostSolve || onContactSeparate;
}

void EventListenerPhysicsContact::copyCallbacksTo(EventListenerPhysicsContact& other) const {
    other.onContactBegin = onContactBegin;
    other.onContactPreSolve = onContactPreSolve;
    other.onContactPostSolve = onContactPostSolve;
    other.onContactSeparate = onContactSeparate;
}

EventListenerPhysicsContact* EventListenerPhysicsContact::clone() {
    EventListenerPhysicsContact* copy = create();
    if (copy) {
        copyCallbacksTo(*copy);
    }
    return copy;
}

void EventListenerPhysicsContact::onEvent(Event* event) {
    // Events that are not contacts are ignored.
    auto* contact = dynamic_cast<PhysicsContact*>(event);
    if (!contact) {
        return;
    }
    PhysicsShape* a = contact->getShapeA();
    PhysicsShape* b = contact->getShapeB();
    switch (contact->getEventCode()) {
    case PhysicsContact::EventCode::BEGIN:
        if (onContactBegin && hitTest(a, b)) {
            // Contact data is generated before the callback so the callback can read it; its
            // return value decides whether the contact proceeds.
            contact->generateContactData();
            contact->setContactResult(onContactBegin(*contact));
        } else {
            // Without a matching callback the contact is accepted, so an unset or filtered
            // listener never cancels a collision.
            contact->setContactResult(true);
        }
        break;
    case PhysicsContact::EventCode::PRESOLVE:
        if (onContactPreSolve && hitTest(a, b)) {
            // The pre-solve handle is built from the contact's _contactInfo and passed to the
            // callback together with the contact.
            PhysicsContactPreSolve solve(contact->_contactInfo);
            contact->generateContactData();
            contact->setContactResult(onContactPreSolve(*contact, solve));
        } else {
            contact->setContactResult(true);
        }
        break;
    case PhysicsContact::EventCode::POSTSOLVE:
        // Post-solve and separate set no result; they only report the contact.
        if (onContactPostSolve && hitTest(a, b)) {
            const PhysicsContactPostSolve solve(contact->_contactInfo);
            onContactPostSolve(*contact, solve);
        }
        break;
    case PhysicsContact::EventCode::SEPARATE:
        if (onContactSeparate && hitTest(a, b)) {
            onContactSeparate(*contact);
        }
        break;
    default:
        break;
    }
}

// --- variants -----------------------------------------------------------------------

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::create(PhysicsBody* bodyA,
                                                                                   PhysicsBody* bodyB) {
    return createAutoreleased(new (std::nothrow) EventListenerPhysicsContactWithBodies(),
                              [&](EventListenerPhysicsContactWithBodies* listener) {
                                  if (!listener->init()) {
                                      return false;
                                  }
                                  // The filter is stored only after init succeeds; a failed init
                                  // leaves it unset.
                                  listener->_a = bodyA;
                                  listener->_b = bodyB;
                                  return true;
                              });
}

bool EventListenerPhysicsContactWithBodies::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    PhysicsBody* a = shapeA ? shapeA->getBody() : nullptr;
    PhysicsBody* b = shapeB ? shapeB->getBody() : nullptr;
    // A null shape maps to a null body. Order does not matter: a listener for (A, B) also matches
    // a contact reported as (B, A).
    return (a == _a && b == _b) || (a == _b && b == _a);
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::clone() {
    // The copy gets the same body pair plus the callbacks.
    auto* copy = create(_a, _b);
    if (copy) {
        copyCallbacksTo(*copy);
    }
    return copy;
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::create(PhysicsShape* shapeA,
                                                                                   PhysicsShape* shapeB) {
    return createAutoreleased(new (std::nothrow) EventListenerPhysicsContactWithShapes(),
                              [&](EventListenerPhysicsContactWithShapes* listener) {
                                  if (!listener->init()) {
                                      return false;
                                  }
                                  listener->_a = shapeA;
                                  listener->_b = shapeB;
                                  return true;
                              });
}

bool EventListenerPhysicsContactWithShapes::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    // The same order-insensitive pair test, applied to the shapes directly.
    return (shapeA == _a && shapeB == _b) || (shapeA == _b && shapeB == _a);
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::clone() {
    auto* copy = create(_a, _b);
    if (copy) {
        copyCallbacksTo(*copy);
    }
    return copy;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::create(int group) {
    return createAutoreleased(new (std::nothrow) EventListenerPhysicsContactWithGroup(),
                              [&](EventListenerPhysicsContactWithGroup* listener) {
                                  if (!listener->init()) {
                                      return false;
                                  }
                                  listener->_group = group;
                                  return true;
                              });
}

bool EventListenerPhysicsContactWithGroup::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    // One shape in the group is enough; a null shape never matches.
    return (shapeA && shapeA->getGroup() == _group) || (shapeB && shapeB->getGroup() == _group);
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::clone() {
    // The copy gets the same group plus the callbacks.
    auto* copy = create(_group);
    if (copy) {
        copyCallbacksTo(*copy);
    }
    return copy;
}

} // namespace kiln
