/*
 * Listener for named custom events. init stores the callback and registers a routine under the
 * given name as the listener id, so events and listeners meet by name. checkAvailable requires a
 * callback, and clone reuses both the name and the callback.
 */
#include "core/EventListenerCustom.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/EventCustom.h"

namespace kiln {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const CustomCallback& callback) {
    return createAutoreleased(
        new (std::nothrow) EventListenerCustom(),
        [&](EventListenerCustom* ret) { return ret->init(eventName, callback); });
}

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom::~EventListenerCustom() = default;

bool EventListenerCustom::init(const ListenerID& listenerId, const CustomCallback& callback) {
    // Stored before the base init, unlike the other listeners, so it is kept even when that init
    // fails.
    _onCustomEvent = callback;
    auto routine = [this](Event* event) {
        // A built-in event whose id equals this listener's name is not custom.
        if (!event || event->getType() != Event::Type::CUSTOM || !_onCustomEvent) {
            return;
        }
        _onCustomEvent(static_cast<EventCustom*>(event));
    };
    // The event name becomes the listener id.
    return EventListener::init(Type::CUSTOM, listenerId, routine);
}

bool EventListenerCustom::checkAvailable() {
    // Needs both the base check to pass and a non-empty callback.
    return EventListener::checkAvailable() && static_cast<bool>(_onCustomEvent);
}

EventListenerCustom* EventListenerCustom::clone() {
    // _listenerID holds the name given to create, so the clone listens for the same events.
    return EventListenerCustom::create(_listenerID, _onCustomEvent);
}

} // namespace kiln
