/*
 * Builds the director test fixture: a null render view of the requested size wrapped in a GL view.
 * The director's clock is replaced by testClock, which reads the file-wide microsecond counter.
 * The counter is shared by every instance and only grows, so time stays monotonic across tests.
 * Teardown ends the director with one more main-loop call, then resets the frame driver and
 * touch-slot state.
 */
#include "support/DirectorTestEnv.h"

#include <cstdint>

#include "director/Director.h"
#include "director/FrameDriver.h"
#include "director/GLView.h"
#include "director/GLViewImpl.h"
#include "support/GLTestContext.h"

namespace kiln::test {

namespace {

int64_t s_testMicros = 1000000;

bool testClock(int64_t* seconds, int64_t* microseconds, void*) {
    *seconds = s_testMicros / 1000000;
    *microseconds = s_testMicros % 1000000;
    return true;
}

} // namespace

DirectorTestEnv::DirectorTestEnv(bool withGL, float width, float height) {
    if (withGL) {
        ensureGLContext();
    }
    RenderView::Config config;
    config.frame = Rect(0, 0, width, height);
    _view = RenderView::createNull(config);
    _director = Director::getInstance();
    _director->setClock(testClock, nullptr);
    _glView = GLViewImpl::createWithEAGLView(_view.get());
    _director->setOpenGLView(_glView);
}

DirectorTestEnv::~DirectorTestEnv() {
    // Skipped when the director singleton is gone or is no longer the one this fixture set up.
    if (Director::peekInstance() == _director) {
        _director->end();
        _director->mainLoop();
    }
    FrameDriver::destroy();
    FrameDriver::setFixedStep(0.0);
    GLView::resetTouchSlots();
}

void DirectorTestEnv::advanceClock(float dt) {
    // Rounded to the nearest microsecond: a dt of 1/60 adds 16666.67 + 0.5, truncated to 16667.
    s_testMicros += static_cast<int64_t>(dt * 1000000.0f + 0.5f);
}

void DirectorTestEnv::step(float dt) {
    advanceClock(dt);
    if (Director* director = Director::peekInstance()) {
        director->mainLoop();
    }
}

} // namespace kiln::test
