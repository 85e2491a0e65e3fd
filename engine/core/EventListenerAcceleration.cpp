/*
 * Accelerometer listener. create allocates the listener and runs init through createAutoreleased.
 * init gives the base class a routine that unpacks the event's own sample copy and hands it to
 * onAccelerationEvent. clone makes a new listener with the same callback.
 */
#include "core/EventListenerAcceleration.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/EventAcceleration.h"

namespace kiln {

const EventListener::ListenerID EventListenerAcceleration::LISTENER_ID = "__cc_acceleration";

EventListenerAcceleration* EventListenerAcceleration::create(const AccelerationCallback& callback) {
    return createAutoreleased(new (std::nothrow) EventListenerAcceleration(),
                              [&](EventListenerAcceleration* ret) { return ret->init(callback); });
}

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration::~EventListenerAcceleration() = default;

bool EventListenerAcceleration::init(const AccelerationCallback& callback) {
    // The routine reads onAccelerationEvent when it runs, not when it is built, so a callback
    // replaced after init takes effect. Events of another type, and a missing callback, are
    // dropped.
    auto routine = [this](Event* event) {
        if (!event || event->getType() != Event::Type::ACCELERATION || !onAccelerationEvent) {
            return;
        }
        onAccelerationEvent(static_cast<EventAcceleration*>(event)->getAcceleration(), event);
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, routine)) {
        return false;
    }
    // Stored only after the base init succeeds, so a failed init leaves the callback unset.
    onAccelerationEvent = callback;
    return true;
}

// Always registrable, even with an empty callback; the routine then does nothing.
bool EventListenerAcceleration::checkAvailable() { return true; }

EventListenerAcceleration* EventListenerAcceleration::clone() {
    return EventListenerAcceleration::create(onAccelerationEvent);
}

} // namespace kiln
