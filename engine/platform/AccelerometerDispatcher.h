#pragma once

namespace kiln {

class Acceleration;
class MotionSensor;
struct MotionSample;

// Receives accelerometer readings, turns them into the engine's axes for the
// current interface orientation and dispatches them as EventAcceleration
// with the director's event dispatcher. One process-wide instance.
class AccelerometerDispatcher {
public:
    // Interface orientations as the status bar reports them.
    enum Orientation {
        PORTRAIT = 1,
        PORTRAIT_UPSIDE_DOWN = 2,
        LANDSCAPE_RIGHT = 3,
        LANDSCAPE_LEFT = 4,
    };

    // The shared instance, created on first use.
    static AccelerometerDispatcher* sharedAccelerometerDispather();
    static void destroyInstance();

    void setAccelerometerEnabled(bool isEnabled);
    void setAccelerometerInterval(float interval);

    // Converts and dispatches one reading.
    void accelerometer(const MotionSample& sample);

    // The orientation stand-in (the game runs in landscape, so landscape
    // right until told otherwise). Unknown values are refused.
    static bool setInterfaceOrientation(int orientation);
    static int getInterfaceOrientation();

    // The sensor stand-in that tests and tools feed readings into.
    MotionSensor* getMotionSensor() const { return _motionManager; }

    AccelerometerDispatcher(const AccelerometerDispatcher&) = delete;
    AccelerometerDispatcher& operator=(const AccelerometerDispatcher&) = delete;

private:
    AccelerometerDispatcher();
    ~AccelerometerDispatcher();

    Acceleration* _acceleration;
    MotionSensor* _motionManager;
};

} // namespace kiln
