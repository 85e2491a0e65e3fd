#pragma once

#include <deque>
#include <functional>

namespace kiln {

class Scheduler;

// One accelerometer reading, in units of gravity, with the sensor clock's
// time in seconds.
struct MotionSample {
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

// In-house stand-in for the platform's motion manager. There is no sensor
// hardware here: readings are fed in (tests, tools), and while updates are
// on, one queued reading is handed over per update interval of game time.
// The clock is the director's scheduler, so delivery happens on the main
// thread between frames.
class MotionSensor {
public:
    using Handler = std::function<void(const MotionSample&)>;

    MotionSensor();
    ~MotionSensor();

    void setAccelerometerUpdateInterval(double seconds);
    double getAccelerometerUpdateInterval() const { return _interval; }

    // Starts delivering to the handler, driven by the director's scheduler.
    void startAccelerometerUpdates(const Handler& handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const { return _active; }

    // Queues a reading; its timestamp is taken from the sensor clock when it
    // is delivered.
    void feedSample(double x, double y, double z);
    size_t pendingSamples() const { return _samples.size(); }

    // Advances the sensor clock. Called by the scheduler each frame; tests
    // may call it directly.
    void update(float dt);

private:
    double _interval;
    double _elapsed = 0;   // time not yet spent on deliveries
    double _clock = 0;     // sensor time since creation
    bool _active = false;
    Scheduler* _scheduler = nullptr;  // retained while it drives the sensor
    Handler _handler;
    std::deque<MotionSample> _samples;
};

} // namespace kiln
