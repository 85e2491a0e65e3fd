/*
 * Keeps one shared driver and a process-wide fixed-step clock, and runs the platform loop that
 * fires the director once per link period. startMainLoop and setAnimationInterval arm the link,
 * bump the generation and clear the next fire time. runLoop then repeats: poll input and lay out,
 * wait (or advance virtual time), run the optional callback, fire doCaller. The driver is looked
 * up again after each step that can run game code, because a firing, a layout or the callback may
 * stop the link or destroy the driver.
 */
#include "director/FrameDriver.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "director/Director.h"
#include "director/GLView.h"
#include "director/RenderView.h"

namespace kiln {

namespace {

FrameDriver* s_sharedDirectorCaller = nullptr;
double s_fixedStep = 0.0;
// Starts away from zero so that no clock reading is mistaken for "unset".
int64_t s_virtualMicros = 1000000;
// Written from signal handlers too, on whichever thread takes the signal.
std::atomic<bool> s_quitRequested{false};
// A lock-free atomic is what makes a store from a signal handler well defined.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

constexpr double kRefreshesPerSecond = 60.0;

// Splits the virtual count for the director's clock, e.g. 1016667 us gives 1 s and 16667 us; it
// never fails.
bool virtualClock(int64_t* seconds, int64_t* microseconds, void*) {
    *seconds = s_virtualMicros / 1000000;
    *microseconds = s_virtualMicros % 1000000;
    return true;
}

int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RenderView* currentRenderView() {
    Director* director = Director::peekInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    return view ? view->getEAGLView() : nullptr;
}

} // namespace

FrameDriver* FrameDriver::getInstance() {
    // Created lazily; a new driver is inactive with interval 1 until startMainLoop or
    // setAnimationInterval.
    if (!s_sharedDirectorCaller) {
        s_sharedDirectorCaller = new FrameDriver();
    }
    return s_sharedDirectorCaller;
}

FrameDriver* FrameDriver::peekInstance() {
    return s_sharedDirectorCaller;
}

void FrameDriver::destroy() {
    if (s_sharedDirectorCaller) {
        // runLoop notices the deletion because its peekInstance checks then return null.
        s_sharedDirectorCaller->stopMainLoop();
        delete s_sharedDirectorCaller;
        s_sharedDirectorCaller = nullptr;
    }
}

void FrameDriver::startMainLoop() {
    stopMainLoop();
    _linkActive = true;
    ++_linkGeneration;
    // Zero tells runLoop to schedule the first real-time firing one period from its next pass.
    _nextFireMicros = 0;
}

void FrameDriver::stopMainLoop() {
    _linkActive = false;
}

void FrameDriver::setAnimationInterval(double seconds) {
    stopMainLoop();
    // Truncates: 0.5 s gives 30 refreshes; anything under 1/60 s gives 0, which runLoop runs as 1.
    _interval = static_cast<int>(seconds * kRefreshesPerSecond);
    _linkActive = true;
    ++_linkGeneration;
    _nextFireMicros = 0;
}

void FrameDriver::doCaller() {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    // Making the context current first makes the main loop draw into this view's surface.
    if (view && view->getEAGLView()) {
        view->getEAGLView()->makeCurrent();
    }
    if (director->isPurgeRequested()) {
        // The game ended itself: its run ends as one the host stops does.
        // The end destroys this driver.
        director->endRun();
        return;
    }
    director->mainLoop();
}

void FrameDriver::setFixedStep(double refreshSeconds) {
    // Zero, negative or NaN steps all mean real time.
    s_fixedStep = refreshSeconds > 0.0 ? refreshSeconds : 0.0;
    // Without a director yet, runLoop installs the virtual clock when it starts.
    if (Director* director = Director::peekInstance()) {
        if (s_fixedStep > 0.0) {
            director->setClock(virtualClock, nullptr);
        } else {
            director->setClock(nullptr, nullptr);
        }
    }
}

double FrameDriver::getFixedStep() {
    return s_fixedStep;
}

int64_t FrameDriver::getVirtualTimeMicros() {
    return s_virtualMicros;
}

void FrameDriver::requestQuit() {
    s_quitRequested = true;
}

bool FrameDriver::isQuitRequested() {
    return s_quitRequested;
}

void FrameDriver::clearQuitRequest() {
    s_quitRequested = false;
}

int FrameDriver::runLoop(int maxFrames, void (*beforeFrame)(int frame, void* user), void* user) {
    if (s_fixedStep > 0.0) {
        // The director measures frames on the virtual clock from here on.
        Director* director = Director::peekInstance();
        // Covers a director created after setFixedStep.
        if (director && director->getClock() != virtualClock) {
            director->setClock(virtualClock, nullptr);
        }
    }

    int frames = 0;
    while (!s_quitRequested) {
        FrameDriver* driver = peekInstance();
        if (!driver || !driver->_linkActive) {
            break;
        }
        // maxFrames 0 fires nothing; negative never stops here.
        if (maxFrames >= 0 && frames >= maxFrames) {
            break;
        }

        // Between frames the platform delivers input and lays views out.
        if (RenderView* view = currentRenderView()) {
            view->pollEvents();
            if (view->shouldClose()) {
                s_quitRequested = true;
                break;
            }
            if (view->needsLayout()) {
                view->layoutSubviews();
            }
        }

        // Polling or layout can run game code, so the driver is checked again.
        driver = peekInstance();
        if (!driver || !driver->_linkActive) {
            break;
        }
        // An interval of 0 (below one refresh) fires on every refresh.
        int refreshes = driver->_interval > 0 ? driver->_interval : 1;
        if (s_fixedStep > 0.0) {
            // Rounds to the nearest microsecond: a 1/60 s step with interval 2 adds 33333 us.
            s_virtualMicros += static_cast<int64_t>(s_fixedStep * refreshes * 1000000.0 + 0.5);
        } else {
            // Truncated: interval 1 gives 16666 us.
            int64_t period = static_cast<int64_t>(refreshes * 1000000.0 / kRefreshesPerSecond);
            int64_t now = steadyMicros();
            if (driver->_nextFireMicros == 0) {
                driver->_nextFireMicros = now + period;
            }
            if (driver->_nextFireMicros > now) {
                std::this_thread::sleep_for(std::chrono::microseconds(driver->_nextFireMicros - now));
            }
            // Steps from the previous target, not from now, so sleep overshoot does not
            // accumulate.
            driver->_nextFireMicros += period;
            // After a long stall, do not try to catch up.
            if (driver->_nextFireMicros < steadyMicros()) {
                driver->_nextFireMicros = steadyMicros() + period;
            }
        }

        if (beforeFrame) {
            beforeFrame(frames, user);
        }
        // The callback may stop the link or destroy the driver.
        driver = peekInstance();
        if (!driver || !driver->_linkActive) {
            break;
        }
        driver->doCaller();
        // Only firings count; a break before doCaller leaves the count unchanged.
        ++frames;
    }
    return frames;
}

} // namespace kiln
