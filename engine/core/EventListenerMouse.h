#pragma once

#include <functional>

#include "core/EventListener.h"

namespace kiln {

// Calls one of four callbacks by the mouse event's type.
class EventListenerMouse : public EventListener {
public:
    static const ListenerID LISTENER_ID;

    using MouseCallback = std::function<void(Event*)>;

    static EventListenerMouse* create();

    EventListenerMouse();
    ~EventListenerMouse() override;
    bool init();

    EventListenerMouse* clone() override;
    bool checkAvailable() override;

    MouseCallback onMouseDown;
    MouseCallback onMouseUp;
    MouseCallback onMouseMove;
    MouseCallback onMouseScroll;
};

} // namespace kiln
