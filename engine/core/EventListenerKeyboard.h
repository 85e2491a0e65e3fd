/*
 * Declares the keyboard listener: two public callbacks, each taking a key code and the event,
 * chosen by whether the key went down or up.
 */
#pragma once

#include <functional>

#include "core/EventKeyboard.h"
#include "core/EventListener.h"

namespace kiln {

// Calls onKeyPressed or onKeyReleased by the event's pressed flag.
class EventListenerKeyboard : public EventListener {
public:
    static const ListenerID LISTENER_ID;

    using KeyCallback = std::function<void(EventKeyboard::KeyCode, Event*)>;

    static EventListenerKeyboard* create();

    EventListenerKeyboard();
    ~EventListenerKeyboard() override;
    bool init();

    EventListenerKeyboard* clone() override;
    bool checkAvailable() override;

    // Either one may stay empty; the routine skips an empty callback.
    KeyCallback onKeyPressed;
    KeyCallback onKeyReleased;
};

} // namespace kiln
