/*
 * Listener that takes all touches at once. init registers no per-event routine, so the four phase
 * callbacks on the public members are its only entry points. checkAvailable needs at least one of
 * them, and clone copies all four onto a fresh listener.
 */
#include "core/EventListenerTouchAllAtOnce.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

const EventListener::ListenerID EventListenerTouchAllAtOnce::LISTENER_ID = "__cc_touch_all_at_once";

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return createAutoreleased(new (std::nothrow) EventListenerTouchAllAtOnce(),
                              [](EventListenerTouchAllAtOnce* ret) { return ret->init(); });
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

bool EventListenerTouchAllAtOnce::init() {
    // Passing nullptr leaves getOnEventCallback empty for this listener.
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable() {
    // Each std::function converts to bool here, so setting just one phase callback is enough.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    auto* ret = EventListenerTouchAllAtOnce::create();
    // A null from create is passed on unchanged.
    if (!ret) {
        return nullptr;
    }
    ret->onTouchesBegan = onTouchesBegan;
    ret->onTouchesMoved = onTouchesMoved;
    ret->onTouchesEnded = onTouchesEnded;
    ret->onTouchesCancelled = onTouchesCancelled;
    return ret;
}

} // namespace kiln
