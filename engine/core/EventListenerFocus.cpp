/*
 * Focus-change listener. init registers a routine that unpacks an EventFocus into its two widgets
 * and calls onFocusChanged. That callback is set on the public member after create. It is what
 * checkAvailable requires, and it is the only state clone carries over.
 */
#include "core/EventListenerFocus.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/EventFocus.h"

namespace kiln {

const EventListener::ListenerID EventListenerFocus::LISTENER_ID = "__cc_focus_event";

EventListenerFocus* EventListenerFocus::create() {
    return createAutoreleased(new (std::nothrow) EventListenerFocus(),
                              [](EventListenerFocus* ret) { return ret->init(); });
}

EventListenerFocus::EventListenerFocus() = default;

EventListenerFocus::~EventListenerFocus() = default;

bool EventListenerFocus::init() {
    // Checks the type before the static_cast; a missing callback makes the event a no-op.
    auto routine = [this](Event* event) {
        if (!event || event->getType() != Event::Type::FOCUS || !onFocusChanged) {
            return;
        }
        auto* focusEvent = static_cast<EventFocus*>(event);
        // The losing widget goes first, matching FocusCallback's order; either widget may be null.
        onFocusChanged(focusEvent->getWidgetLoseFocus(), focusEvent->getWidgetGetFocus());
    };
    return EventListener::init(Type::FOCUS, LISTENER_ID, routine);
}

// Unlike the acceleration listener, this one cannot be registered until onFocusChanged is set.
bool EventListenerFocus::checkAvailable() { return static_cast<bool>(onFocusChanged); }

EventListenerFocus* EventListenerFocus::clone() {
    auto* ret = EventListenerFocus::create();
    // A null from create is passed on unchanged.
    if (!ret) {
        return nullptr;
    }
    ret->onFocusChanged = onFocusChanged;
    return ret;
}

} // namespace kiln
