/*
 * Drives the director through FrameDriver on a virtual clock with a fixed step of 1/60 s, counting
 * firings, drawn frames and scheduler deltas. The fixture builds the test environment, sets the
 * step and records each update delta, then runs an application whose launch starts an empty scene.
 * The tests cover paused frame rate, starting the link twice, ending the director, the
 * before-frame callback, a pending relayout and stopped animation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Scheduler.h"
#include "director/Application.h"
#include "director/Director.h"
#include "director/FrameDriver.h"
#include "director/GLView.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

// The launch callback gives the director a scene, so runLoop has frames to draw; the background
// and foreground callbacks do nothing.
class DriverApplication : public Application {
public:
    bool applicationDidFinishLaunching() override {
        Director::getInstance()->runWithScene(Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class FrameDriverTest : public ::testing::Test {
protected:
    DriverApplication app;
    test::DirectorTestEnv env;
    // Members initialize in declaration order, so env exists before its director is read here.
    Director* director = env.director();
    std::vector<float> deltas;

    void SetUp() override {
        // Set before app.run(), so every frame from the first on advances the virtual clock by
        // exactly 1/60 s.
        FrameDriver::setFixedStep(1.0 / 60);
        // Keyed on the fixture as target; TearDown unschedules with the same key.
        director->getScheduler()->schedulePerFrame([this](float dt) { deltas.push_back(dt); },
                                                   this, 0, false);
        app.run();
    }
    void TearDown() override {
        // The director may already be gone, as after director->end(), and the scheduler can then
        // no longer be reached.
        if (Director::peekInstance()) {
            director->getScheduler()->unscheduleUpdate(this);
        }
    }
};

TEST_F(FrameDriverTest, FixedStepRunsDeterministicFrames) {
    // runLoop returns how many times the link fired.
    EXPECT_EQ(FrameDriver::runLoop(5), 5);
    EXPECT_EQ(director->getTotalFrames(), 5u);
    ASSERT_EQ(deltas.size(), 5u);
    for (float dt : deltas) {
        EXPECT_NEAR(dt, 1.0f / 60, 1e-5);
    }
}

TEST_F(FrameDriverTest, PausedDirectorRunsAtFourFramesPerSecond) {
    FrameDriver::runLoop(1);
    director->pause();
    // An interval of 15 refreshes at 1/60 s each is 0.25 s per frame, so two paused frames move
    // the clock by 2 × 250000 µs.
    EXPECT_EQ(FrameDriver::getInstance()->getInterval(), 15);
    int64_t before = FrameDriver::getVirtualTimeMicros();
    FrameDriver::runLoop(2);
    EXPECT_EQ(FrameDriver::getVirtualTimeMicros() - before, 500000) << "two frames of 0.25 s";
    EXPECT_EQ(deltas.size(), 1u) << "no updates while paused";
    // One frame before the pause plus two paused frames makes 3; only the first produced an update
    // delta.
    EXPECT_EQ(director->getTotalFrames(), 3u) << "but frames are drawn";

    director->resume();
    EXPECT_EQ(FrameDriver::getInstance()->getInterval(), 1);
    FrameDriver::runLoop(1);
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_NEAR(deltas[1], 1.0f / 60, 1e-5);
}

TEST_F(FrameDriverTest, StartingTwiceLeavesOneLink) {
    FrameDriver* driver = FrameDriver::getInstance();
    unsigned int generation = driver->getLinkGeneration();
    driver->startMainLoop();
    driver->startMainLoop();
    EXPECT_TRUE(driver->isRunning());
    // Each start increments the generation; the second replaces the first link instead of adding
    // another.
    EXPECT_EQ(driver->getLinkGeneration(), generation + 2);
    EXPECT_EQ(FrameDriver::runLoop(3), 3) << "one firing per refresh, not two";
    EXPECT_EQ(director->getTotalFrames(), 3u);

    driver->stopMainLoop();
    EXPECT_EQ(FrameDriver::runLoop(3), 0) << "a stopped link fires nothing";
}

TEST_F(FrameDriverTest, EndingTheDirectorStopsTheLoop) {
    FrameDriver::runLoop(2);
    director->end();
    // The purge ends the GL view, which destroys the driver.
    EXPECT_EQ(FrameDriver::runLoop(10), 1);
    EXPECT_EQ(FrameDriver::peekInstance(), nullptr);
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

TEST_F(FrameDriverTest, BeforeFrameSeesEveryFiring) {
    std::vector<int> seen;
    FrameDriver::runLoop(
        3, [](int frame, void* user) { static_cast<std::vector<int>*>(user)->push_back(frame); },
        &seen);
    // The callback gets a zero-based frame index and the user pointer passed as the third
    // argument.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST_F(FrameDriverTest, APendingLayoutRunsBetweenFirings) {
    FrameDriver::runLoop(1);
    // Changing the content scale lays the view out again before the next
    // firing. Its extra frame takes its own delta: on the virtual clock no
    // time has passed since the last frame, so it is skipped, not drawn twice.
    director->getOpenGLView()->setContentScaleFactor(1.0f);
    ASSERT_TRUE(env.view()->needsLayout());
    EXPECT_EQ(FrameDriver::runLoop(1), 1);
    EXPECT_FALSE(env.view()->needsLayout());
    EXPECT_EQ(director->getTotalFrames(), 2u);
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_NEAR(deltas[1], 1.0f / 60, 1e-5);
}

TEST_F(FrameDriverTest, StoppedAnimationKeepsFiringButDrawsNothing) {
    FrameDriver::runLoop(1);
    director->stopAnimation();
    EXPECT_EQ(FrameDriver::runLoop(4), 4);
    EXPECT_EQ(director->getTotalFrames(), 1u);
    director->startAnimation();
    FrameDriver::runLoop(1);
    EXPECT_EQ(director->getTotalFrames(), 2u);
    // The first delta after the restart covers the stopped time (5 refreshes).
    EXPECT_NEAR(deltas.back(), 5.0f / 60, 1e-4);
}

} // namespace
} // namespace kiln
