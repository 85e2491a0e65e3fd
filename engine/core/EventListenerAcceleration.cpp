#include "core/EventListenerAcceleration.h"

#include <new>

#include "core/EventAcceleration.h"

namespace kiln {

const EventListener::ListenerID EventListenerAcceleration::LISTENER_ID = "__cc_acceleration";

EventListenerAcceleration* EventListenerAcceleration::create(const AccelerationCallback& callback) {
    auto* ret = new (std::nothrow) EventListenerAcceleration();
    if (ret && ret->init(callback)) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration::~EventListenerAcceleration() = default;

bool EventListenerAcceleration::init(const AccelerationCallback& callback) {
    auto routine = [this](Event* event) {
        if (!event || event->getType() != Event::Type::ACCELERATION || !onAccelerationEvent) {
            return;
        }
        onAccelerationEvent(static_cast<EventAcceleration*>(event)->getAcceleration(), event);
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, routine)) {
        return false;
    }
    onAccelerationEvent = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable() { return true; }

EventListenerAcceleration* EventListenerAcceleration::clone() {
    return EventListenerAcceleration::create(onAccelerationEvent);
}

} // namespace kiln
