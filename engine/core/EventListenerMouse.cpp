/*
 * Mouse listener. init registers a routine that maps the event's mouse type to one of four public
 * callbacks and calls it with the event. The callbacks are set after create and read on each
 * dispatch. The listener is always registrable, and clone copies all four callbacks.
 */
#include "core/EventListenerMouse.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/EventMouse.h"

namespace kiln {

const EventListener::ListenerID EventListenerMouse::LISTENER_ID = "__cc_mouse";

EventListenerMouse* EventListenerMouse::create() {
    return createAutoreleased(new (std::nothrow) EventListenerMouse(),
                              [](EventListenerMouse* ret) { return ret->init(); });
}

EventListenerMouse::EventListenerMouse() = default;

EventListenerMouse::~EventListenerMouse() = default;

bool EventListenerMouse::init() {
    auto routine = [this](Event* event) {
        if (!event || event->getType() != Event::Type::MOUSE) {
            return;
        }
        // Points at the member, not a copy, so the callback stored at dispatch time is the one
        // that runs.
        const MouseCallback* callback = nullptr;
        switch (static_cast<EventMouse*>(event)->getMouseEventType()) {
        case EventMouse::MouseEventType::MOUSE_DOWN:
            callback = &onMouseDown;
            break;
        case EventMouse::MouseEventType::MOUSE_UP:
            callback = &onMouseUp;
            break;
        case EventMouse::MouseEventType::MOUSE_MOVE:
            callback = &onMouseMove;
            break;
        case EventMouse::MouseEventType::MOUSE_SCROLL:
            callback = &onMouseScroll;
            break;
        // MOUSE_NONE, or any value not listed, leaves callback null.
        default:
            break;
        }
        // Skips both an unmatched type and an empty std::function.
        if (callback && *callback) {
            (*callback)(event);
        }
    };
    return EventListener::init(Type::MOUSE, LISTENER_ID, routine);
}

// Always registrable, even with all four callbacks empty.
bool EventListenerMouse::checkAvailable() { return true; }

EventListenerMouse* EventListenerMouse::clone() {
    auto* ret = EventListenerMouse::create();
    // A null from create is passed on unchanged.
    if (!ret) {
        return nullptr;
    }
    ret->onMouseDown = onMouseDown;
    ret->onMouseUp = onMouseUp;
    ret->onMouseMove = onMouseMove;
    ret->onMouseScroll = onMouseScroll;
    return ret;
}

} // namespace kiln
