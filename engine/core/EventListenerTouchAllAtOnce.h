#pragma once

#include <functional>
#include <vector>

#include "core/EventListener.h"

namespace kiln {

class Touch;

// Receives every touch of an event in one call per phase, minus the touches a
// swallowing one-by-one listener took.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const ListenerID LISTENER_ID;

    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;

    static EventListenerTouchAllAtOnce* create();

    EventListenerTouchAllAtOnce();
    ~EventListenerTouchAllAtOnce() override;
    bool init();

    EventListenerTouchAllAtOnce* clone() override;
    bool checkAvailable() override;

    TouchesCallback onTouchesBegan;
    TouchesCallback onTouchesMoved;
    TouchesCallback onTouchesEnded;
    TouchesCallback onTouchesCancelled;
};

} // namespace kiln
