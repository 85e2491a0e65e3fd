/*
 * Keyboard listener. init registers a routine that checks the event type, then picks onKeyPressed
 * or onKeyReleased by the event's pressed flag and passes the key code and the event. Both
 * callbacks are public members set after create. checkAvailable needs at least one of them, and
 * clone copies both.
 */
#include "core/EventListenerKeyboard.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

const EventListener::ListenerID EventListenerKeyboard::LISTENER_ID = "__cc_keyboard";

EventListenerKeyboard* EventListenerKeyboard::create() {
    return createAutoreleased(new (std::nothrow) EventListenerKeyboard(),
                              [](EventListenerKeyboard* ret) { return ret->init(); });
}

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard::~EventListenerKeyboard() = default;

bool EventListenerKeyboard::init() {
    auto routine = [this](Event* event) {
        // A custom event named like the keyboard id reaches this listener too;
        // it is not a keyboard event and is ignored.
        if (!event || event->getType() != Event::Type::KEYBOARD) {
            return;
        }
        auto* keyEvent = static_cast<EventKeyboard*>(event);
        // A press goes only to onKeyPressed and a release only to onKeyReleased. An empty callback
        // is skipped, so setting one is enough.
        if (keyEvent->isPressed()) {
            if (onKeyPressed) {
                onKeyPressed(keyEvent->getKeyCode(), event);
            }
        } else if (onKeyReleased) {
            onKeyReleased(keyEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, routine);
}

bool EventListenerKeyboard::checkAvailable() {
    // Registrable when either callback is set.
    return static_cast<bool>(onKeyPressed) || static_cast<bool>(onKeyReleased);
}

EventListenerKeyboard* EventListenerKeyboard::clone() {
    auto* ret = EventListenerKeyboard::create();
    // A null from create is passed on unchanged.
    if (!ret) {
        return nullptr;
    }
    ret->onKeyPressed = onKeyPressed;
    ret->onKeyReleased = onKeyReleased;
    return ret;
}

} // namespace kiln
