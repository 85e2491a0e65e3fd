/*
 * Keeps one lazily created dispatcher that owns an Acceleration record and a MotionSensor.
 * Enabling updates hands the sensor a callback into accelerometer, which copies each sample,
 * remaps x and y for the orientation held in a file-wide value, and dispatches an
 * EventAcceleration through CoreServices. The orientation is static, so every caller shares it,
 * and it starts at landscape right.
 */
#include "platform/AccelerometerDispatcher.h"

#include "core/CoreServices.h"
#include "core/EventAcceleration.h"
#include "core/Log.h"
#include "platform/MotionSensor.h"

namespace kiln {

namespace {

AccelerometerDispatcher* s_sharedDispatcher = nullptr;
// Starts at landscape right, so readings are remapped that way before any call to
// setInterfaceOrientation.
int s_orientation = AccelerometerDispatcher::LANDSCAPE_RIGHT;

} // namespace

// Created on first call and kept until destroyInstance; a call after that creates a fresh
// instance.
AccelerometerDispatcher* AccelerometerDispatcher::sharedAccelerometerDispather() {
    if (!s_sharedDispatcher) {
        s_sharedDispatcher = new AccelerometerDispatcher();
    }
    return s_sharedDispatcher;
}

void AccelerometerDispatcher::destroyInstance() {
    delete s_sharedDispatcher;
    s_sharedDispatcher = nullptr;
}

AccelerometerDispatcher::AccelerometerDispatcher()
    : _acceleration(new Acceleration()), _motionManager(new MotionSensor()) {}

// The sensor is deleted outright, while the Acceleration record is given up through release.
AccelerometerDispatcher::~AccelerometerDispatcher() {
    delete _motionManager;
    _acceleration->release();
}

void AccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled) {
    if (isEnabled) {
        // The lambda captures this, so updates have to stop, or the sensor be deleted as the
        // destructor does, before the dispatcher goes.
        _motionManager->startAccelerometerUpdates([this](const MotionSample& sample) { accelerometer(sample); });
    } else {
        _motionManager->stopAccelerometerUpdates();
    }
}

void AccelerometerDispatcher::setAccelerometerInterval(float interval) {
    _motionManager->setAccelerometerUpdateInterval(interval);
}

bool AccelerometerDispatcher::setInterfaceOrientation(int orientation) {
    // Only 1 to 4 are accepted; anything else is logged and refused, and the stored orientation
    // stays as it was.
    if (orientation < PORTRAIT || orientation > LANDSCAPE_LEFT) {
        kiln::log("unknow orientation");
        return false;
    }
    s_orientation = orientation;
    return true;
}

int AccelerometerDispatcher::getInterfaceOrientation() { return s_orientation; }

void AccelerometerDispatcher::accelerometer(const MotionSample& sample) {
    _acceleration->x = sample.x;
    _acceleration->y = sample.y;
    _acceleration->z = sample.z;
    _acceleration->timestamp = sample.timestamp;

    // x is saved first because each remap overwrites x before y reads the old x. For landscape
    // right, a sample (0.2, 0.5) becomes (-0.5, 0.2).
    const double x0 = _acceleration->x;
    switch (s_orientation) {
    case PORTRAIT:
        break;
    case PORTRAIT_UPSIDE_DOWN:
        // A mirror across the diagonal, as the platform reports it.
        _acceleration->x = -_acceleration->y;
        _acceleration->y = -x0;
        break;
    case LANDSCAPE_RIGHT:
        _acceleration->x = -_acceleration->y;
        _acceleration->y = x0;
        break;
    case LANDSCAPE_LEFT:
        _acceleration->x = _acceleration->y;
        _acceleration->y = -x0;
        break;
    // Reached only when the stored orientation lies outside 1 to 4; the reading is then not
    // dispatched.
    default:
        kiln::log("unknow orientation");
        return;
    }

    // Without core services, the converted reading stays in _acceleration but no event is sent.
    CoreServices* services = CoreServices::get();
    if (!services) {
        return;
    }
    // The event lives on the stack, so it exists only for the length of dispatchEvent.
    EventAcceleration event(*_acceleration);
    services->dispatchEvent(&event);
}

} // namespace kiln
