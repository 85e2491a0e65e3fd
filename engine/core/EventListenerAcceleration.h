/*
 * Declares the accelerometer listener: one public callback, reached through the routine set up in
 * init, and one id shared by every listener of this kind.
 */
#pragma once

#include <functional>

#include "core/EventListener.h"

namespace kiln {

class Acceleration;

// Hands each accelerometer sample to one callback.
class EventListenerAcceleration : public EventListener {
public:
    static const ListenerID LISTENER_ID;

    using AccelerationCallback = std::function<void(Acceleration*, Event*)>;

    static EventListenerAcceleration* create(const AccelerationCallback& callback);

    EventListenerAcceleration();
    ~EventListenerAcceleration() override;
    bool init(const AccelerationCallback& callback);

    EventListenerAcceleration* clone() override;
    bool checkAvailable() override;

    // Public, so it can be set or replaced after create; the routine reads it on each event.
    AccelerationCallback onAccelerationEvent;
};

} // namespace kiln
