#pragma once

#include <cstdint>
#include <vector>

#include "core/Event.h"

namespace kiln {

class Touch;

// One platform touch notification: a phase and the touches it concerns.
class EventTouch : public Event {
public:
    // The most touches the platform tracks at once (one per GL-view slot).
    static const int MAX_TOUCHES = 15;

    enum class EventCode : int32_t {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();

    // Whoever builds the event sets the code before dispatching it.
    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }
    // Touch pointers are not retained: the GL view keeps them alive.
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

} // namespace kiln
