#include "core/EventListenerFocus.h"

#include <new>

#include "core/EventFocus.h"

namespace kiln {

const EventListener::ListenerID EventListenerFocus::LISTENER_ID = "__cc_focus_event";

EventListenerFocus* EventListenerFocus::create() {
    auto* ret = new (std::nothrow) EventListenerFocus();
    if (ret && ret->init()) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

EventListenerFocus::EventListenerFocus() = default;

EventListenerFocus::~EventListenerFocus() = default;

bool EventListenerFocus::init() {
    auto routine = [this](Event* event) {
        if (!event || event->getType() != Event::Type::FOCUS || !onFocusChanged) {
            return;
        }
        auto* focusEvent = static_cast<EventFocus*>(event);
        onFocusChanged(focusEvent->getWidgetLoseFocus(), focusEvent->getWidgetGetFocus());
    };
    return EventListener::init(Type::FOCUS, LISTENER_ID, routine);
}

bool EventListenerFocus::checkAvailable() { return static_cast<bool>(onFocusChanged); }

EventListenerFocus* EventListenerFocus::clone() {
    auto* ret = EventListenerFocus::create();
    if (!ret) {
        return nullptr;
    }
    ret->onFocusChanged = onFocusChanged;
    return ret;
}

} // namespace kiln
