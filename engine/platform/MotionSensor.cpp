#include "platform/MotionSensor.h"

#include <algorithm>
#include <cmath>

#include "core/CoreServices.h"
#include "core/Scheduler.h"

namespace kiln {

namespace {

// Sensor rate used until someone sets one.
constexpr double kDefaultInterval = 1.0 / 60.0;

} // namespace

MotionSensor::MotionSensor() : _interval(kDefaultInterval) {}

MotionSensor::~MotionSensor() { stopAccelerometerUpdates(); }

void MotionSensor::setAccelerometerUpdateInterval(double seconds) { _interval = seconds > 0 ? seconds : 0; }

void MotionSensor::startAccelerometerUpdates(const Handler& handler) {
    _handler = handler;
    _active = true;
    _elapsed = 0;
    CoreServices* services = CoreServices::get();
    Scheduler* scheduler = services ? services->getScheduler() : nullptr;
    if (scheduler == _scheduler) {
        return;
    }
    // A new director brings a new scheduler: move over to it.
    if (_scheduler) {
        _scheduler->unscheduleUpdate(this);
        _scheduler->release();
    }
    _scheduler = scheduler;
    if (_scheduler) {
        _scheduler->retain();
        _scheduler->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
    }
}

void MotionSensor::stopAccelerometerUpdates() {
    _active = false;
    _handler = nullptr;
    if (_scheduler) {
        _scheduler->unscheduleUpdate(this);
        _scheduler->release();
        _scheduler = nullptr;
    }
}

void MotionSensor::feedSample(double x, double y, double z) {
    MotionSample sample;
    sample.x = x;
    sample.y = y;
    sample.z = z;
    _samples.push_back(sample);
}

void MotionSensor::update(float dt) {
    _clock += dt;
    if (!_active) {
        return;
    }
    _elapsed += dt;
    // A zero interval means as fast as possible: one reading per update.
    const double interval = _interval > 0 ? _interval : (dt > 0 ? double(dt) : 0.0);
    if (interval <= 0) {
        return;
    }
    // Each whole interval is one sensor tick; a tick takes the next queued
    // reading when there is one. The tolerance absorbs float steps (0.02 s +
    // 0.03 s make one 0.05 s tick).
    const double ticks = std::floor((_elapsed + 1e-6) / interval);
    _elapsed = std::max(0.0, _elapsed - ticks * interval);
    for (double tick = 0; tick < ticks && _active && !_samples.empty(); ++tick) {
        MotionSample sample = _samples.front();
        _samples.pop_front();
        sample.timestamp = _clock;
        Handler handler = _handler;  // the handler may stop updates
        if (handler) {
            handler(sample);
        }
    }
}

} // namespace kiln
