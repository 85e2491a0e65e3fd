#pragma once

#include <cstdint>

namespace kiln {

// Drives the director's main loop like a display link: one call every
// `interval` display refreshes (60 per second). Real time waits for the
// refreshes; fixed step advances a virtual clock by the refresh period per
// refresh instead, so runs are deterministic.
class FrameDriver {
public:
    static FrameDriver* getInstance();
    // The driver when one exists, without creating it.
    static FrameDriver* peekInstance();
    // Stops the main loop and deletes the shared driver.
    static void destroy();

    void startMainLoop();
    void stopMainLoop();
    // interval := integer part of seconds x 60, then the link is (re)started.
    void setAnimationInterval(double seconds);
    int getInterval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }
    bool isRunning() const { return _linkActive; }
    // How many times the link has been (re)created; tests use it.
    unsigned int getLinkGeneration() const { return _linkGeneration; }

    // One firing of the link: makes the GL view's context current and runs the
    // director's main loop, or, once the game asked the director to end,
    // ends the run (Director::endRun).
    void doCaller();

    // Fixed step: each display refresh advances the virtual clock by
    // refreshSeconds (> 0). 0 returns to real time.
    static void setFixedStep(double refreshSeconds);
    static double getFixedStep();
    static bool isFixedStep() { return getFixedStep() > 0.0; }
    // The virtual clock, in microseconds since its start.
    static int64_t getVirtualTimeMicros();

    // Runs the platform loop: while the link is active, waits for (or, with a
    // fixed step, simulates) the next firing, polls the view's input and fires.
    // Stops after maxFrames firings (negative = no limit), when the link stops
    // or the driver is destroyed, or when quit is requested (a request made
    // before the loop starts, during the launch, lets it fire nothing).
    // Answers the number of firings. beforeFrame, when set, runs before each
    // firing with its index.
    static int runLoop(int maxFrames, void (*beforeFrame)(int frame, void* user) = nullptr,
                       void* user = nullptr);
    // Safe to call from a signal handler.
    static void requestQuit();
    static bool isQuitRequested();
    // Forgets a request, for a new launch.
    static void clearQuitRequest();

private:
    FrameDriver() = default;
    ~FrameDriver() = default;

    bool _linkActive = false;
    int _interval = 1;
    unsigned int _linkGeneration = 0;
    int64_t _nextFireMicros = 0;
};

} // namespace kiln
