/*
 * Tests Device's static screen and keep-screen-on settings, then the path of a MotionSensor sample
 * through AccelerometerDispatcher to an acceleration listener on the Director's event dispatcher.
 * The interface orientation remaps the x and y axes. While the accelerometer is enabled, the
 * Director's scheduler delivers queued samples one per whole interval. The AccelerometerTest
 * fixture saves and restores the dispatcher's enabled flag and the orientation, and destroys the
 * dispatcher instance, because these are process-wide and would otherwise carry into later tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Acceleration.h"
#include "core/EventListenerAcceleration.h"
#include "core/Scheduler.h"
#include "director/Director.h"
#include "platform/AccelerometerDispatcher.h"
#include "platform/Device.h"
#include "platform/MotionSensor.h"
#include "scene/EventDispatcher.h"

namespace kiln {
namespace {

TEST(DeviceTest, DensityFollowsScaleAndIdiom) {
    struct Case {
        float scale;
        int idiom;
        int dpi;
    } cases[] = {
        {2.0f, 1, 264},   // tablet
        {3.0f, 0, 489},   // phone
        {1.0f, 0, 163},
        {2.0f, 5, 320},   // another kind of device
        {2.0f, -1, 326},  // the device does not say what it is
        {0.0f, 0, 163},   // no usable scale: 1
    };
    for (const Case& c : cases) {
        // Each case sets scale and idiom, then reads the DPI back. A scale of 0 gives the same 163
        // as a scale of 1.
        Device::setScreenTraits(c.scale, c.idiom);
        EXPECT_EQ(c.dpi, Device::getDPI()) << c.scale << " " << c.idiom;
    }
    // Puts back scale 1 and idiom 0, so later tests see the plain case.
    Device::setScreenTraits(1.0f, 0);
}

TEST(DeviceTest, KeepScreenOnIsRemembered) {
    Device::setKeepScreenOn(true);
    EXPECT_TRUE(Device::isKeepScreenOn());
    Device::setKeepScreenOn(false);
    EXPECT_FALSE(Device::isKeepScreenOn());
}

// Listens for acceleration events on the director's dispatcher.
class AccelerometerTest : public ::testing::Test {
protected:
    void SetUp() override {
        _director = Director::getInstance();
        ASSERT_NE(nullptr, _director);
        _dispatcher = _director->getEventDispatcher();
        _wasEnabled = _dispatcher->isEnabled();
        // Enabled here so events reach the listener even if an earlier test left the dispatcher
        // off. TearDown restores the saved flag.
        _dispatcher->setEnabled(true);
        // Copies each delivered Acceleration, so the checks never hold a pointer the dispatcher
        // owns.
        _listener = EventListenerAcceleration::create([this](Acceleration* a, Event*) { _received.push_back(*a); });
        _dispatcher->addEventListenerWithFixedPriority(_listener, 1);
        _savedOrientation = AccelerometerDispatcher::getInterfaceOrientation();
    }
    void TearDown() override {
        // The accelerometer is turned off before the instance is destroyed, so the next
        // sharedAccelerometerDispather call starts fresh.
        Device::setAccelerometerEnabled(false);
        AccelerometerDispatcher::destroyInstance();
        AccelerometerDispatcher::setInterfaceOrientation(_savedOrientation);
        _dispatcher->removeEventListener(_listener);
        _dispatcher->setEnabled(_wasEnabled);
    }

    Director* _director = nullptr;
    EventDispatcher* _dispatcher = nullptr;
    EventListenerAcceleration* _listener = nullptr;
    std::vector<Acceleration> _received;
    bool _wasEnabled = false;
    int _savedOrientation = 0;
};

TEST_F(AccelerometerTest, AxesFollowTheInterfaceOrientation) {
    struct Case {
        int orientation;
        double x, y;
    } cases[] = {
        {AccelerometerDispatcher::PORTRAIT, 0.1, 0.2},
        {AccelerometerDispatcher::PORTRAIT_UPSIDE_DOWN, -0.2, -0.1},  // a mirror, not a half turn
        {AccelerometerDispatcher::LANDSCAPE_RIGHT, -0.2, 0.1},
        {AccelerometerDispatcher::LANDSCAPE_LEFT, 0.2, -0.1},
    };
    // The same sample (0.1, 0.2, -0.9) at time 4.5 goes in under each orientation. x and y are
    // swapped and/or negated, while z and the timestamp pass through. For example, LANDSCAPE_RIGHT
    // gives (-y, x) = (-0.2, 0.1).
    AccelerometerDispatcher* acc = AccelerometerDispatcher::sharedAccelerometerDispather();
    for (const Case& c : cases) {
        ASSERT_TRUE(AccelerometerDispatcher::setInterfaceOrientation(c.orientation));
        _received.clear();
        MotionSample sample;
        sample.x = 0.1;
        sample.y = 0.2;
        sample.z = -0.9;
        sample.timestamp = 4.5;
        acc->accelerometer(sample);
        ASSERT_EQ(1u, _received.size()) << c.orientation;
        EXPECT_DOUBLE_EQ(c.x, _received[0].x) << c.orientation;
        EXPECT_DOUBLE_EQ(c.y, _received[0].y) << c.orientation;
        EXPECT_DOUBLE_EQ(-0.9, _received[0].z);
        EXPECT_DOUBLE_EQ(4.5, _received[0].timestamp);
    }
    // Both values are rejected, and the last accepted orientation, LANDSCAPE_LEFT, stays in force.
    EXPECT_FALSE(AccelerometerDispatcher::setInterfaceOrientation(0));
    EXPECT_FALSE(AccelerometerDispatcher::setInterfaceOrientation(5));
    EXPECT_EQ(AccelerometerDispatcher::LANDSCAPE_LEFT, AccelerometerDispatcher::getInterfaceOrientation());
}

TEST_F(AccelerometerTest, SamplesArriveAtTheSetIntervalWhileEnabled) {
    ASSERT_TRUE(AccelerometerDispatcher::setInterfaceOrientation(AccelerometerDispatcher::PORTRAIT));
    MotionSensor* sensor = AccelerometerDispatcher::sharedAccelerometerDispather()->getMotionSensor();
    Scheduler* scheduler = _director->getScheduler();
    // Queues four samples with x = 0.1, 0.2, 0.3, 0.4.
    for (int i = 1; i <= 4; ++i) {
        sensor->feedSample(0.1 * i, 0, 0);
    }
    // While disabled, an update delivers nothing and the samples stay queued.
    scheduler->update(0.1f);
    EXPECT_TRUE(_received.empty());  // off until enabled

    Device::setAccelerometerInterval(0.05f);
    Device::setAccelerometerEnabled(true);
    struct Step {
        float dt;
        size_t total;
    } steps[] = {
        {0.1f, 2},   // two whole intervals
        {0.02f, 2},  // not yet a whole interval
        {0.03f, 3},
        {0.5f, 4},   // only four readings were fed
    };
    // Time adds up across updates: 0.1 covers two 0.05 intervals, 0.12 is still short of a third,
    // and 0.15 reaches it. The final 0.5 would allow more, but only four samples exist.
    for (const Step& s : steps) {
        scheduler->update(s.dt);
        EXPECT_EQ(s.total, _received.size()) << "after " << s.dt;
    }
    ASSERT_EQ(4u, _received.size());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(0.1 * double(i + 1), _received[i].x);
    }
    // Later deliveries carry later timestamps.
    EXPECT_LT(_received[1].timestamp, _received[2].timestamp);

    Device::setAccelerometerEnabled(false);
    // Once disabled, a new sample is neither delivered nor dropped; it stays pending.
    sensor->feedSample(1, 1, 1);
    scheduler->update(0.2f);
    EXPECT_EQ(4u, _received.size());
    EXPECT_EQ(1u, sensor->pendingSamples());
}

} // namespace
} // namespace kiln
