/*
 * Implements the WindowTest fixture: one X server per test suite and, for each test, an SDL window
 * with a director drawing a fresh scene into it in 2D. Tests feed input by pushing zeroed SDL
 * events onto SDL's queue; nothing reaches the engine until frame() polls the window and runs one
 * main-loop call. countPixels reads back the next drawn frame through a screen capture into a
 * temporary PNG. TearDown ends the director, clears frame-driver and touch-slot state, and
 * destroys the window.
 */
#include "WindowTestEnv.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "XvfbServer.h"
#include "director/Director.h"
#include "director/FrameDriver.h"
#include "director/GLView.h"
#include "director/GLViewImpl.h"
#include "director/ScreenCapture.h"
#include "platform/Image.h"
#include "scene/Scene.h"

namespace kiln::test {

namespace {
// Shared by every test in the suite; SetUp fails with the server's error if it did not start.
XvfbServer* s_server = nullptr;
bool s_started = false;
}

void WindowTest::SetUpTestSuite() {
    s_server = new XvfbServer();
    // A failed start is not fatal here; each test reports it when SetUp asserts s_started.
    s_started = s_server->start();
    // The window's GL comes through the X server, not a surfaceless display.
    unsetenv("EGL_PLATFORM");
}

void WindowTest::TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
}

void WindowTest::SetUp() {
    ASSERT_TRUE(s_started) << s_server->error();
    RenderView::Config config;
    config.frame = Rect(0, 0, kWidth, kHeight);
    view = RenderView::createWindow(config);
    ASSERT_NE(view, nullptr) << "no SDL window on " << s_server->display();
    // The window's GL context is made current before the director's view is built around it.
    view->makeCurrent();
    director = Director::getInstance();
    glView = GLViewImpl::createWithEAGLView(view.get());
    director->setOpenGLView(glView);
    director->setProjection(Director::Projection::_2D);
    scene = Scene::create();
    director->runWithScene(scene);
    // One frame so the scene is running before the test body starts.
    frame();
}

void WindowTest::TearDown() {
    // If SetUp stopped early, director is still null and nothing is ended; otherwise one more
    // mainLoop call lets end() take effect.
    if (director && Director::peekInstance() == director) {
        director->end();
        director->mainLoop();
    }
    // Frame-driver and touch-slot state are reached through statics, so they are cleared here
    // rather than carried into the next test.
    FrameDriver::destroy();
    GLView::resetTouchSlots();
    // The window goes last, after the director has stopped.
    view.reset();
}

void WindowTest::frame() {
    // Events pushed since the last frame are delivered now, in order, and handled in the main-loop
    // call that follows.
    view->pollEvents();
    director->mainLoop();
}

void WindowTest::key(SDL_Keycode sym, bool down, bool repeat) {
    SDL_Event event;
    // Zeroing leaves every field not set below at 0, such as the key modifiers and the window ID.
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = sym;
    // The scancode is derived from the key, so a handler reading either one sees a matching pair.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    SDL_PushEvent(&event);
}

void WindowTest::type(const std::string& text) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_TEXTINPUT;
    // At most size - 1 bytes are copied, so with the memset the text stays terminated and longer
    // input is cut off.
    std::strncpy(event.text.text, text.c_str(), sizeof event.text.text - 1);
    SDL_PushEvent(&event);
}

void WindowTest::compose(const std::string& text) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_TEXTEDITING;
    std::strncpy(event.edit.text, text.c_str(), sizeof event.edit.text - 1);
    SDL_PushEvent(&event);
}

void WindowTest::mouseButton(int x, int y, uint8_t button, bool down) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A single click; the position is in window pixels with the origin top-left.
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void WindowTest::clickAt(float x, float y) {
    // Bottom-up y becomes top-down, so clickAt(100, 60) clicks window (100, 260); fractions are
    // truncated.
    click(static_cast<int>(x), kHeight - static_cast<int>(y));
    frame();
}

void WindowTest::mouseMove(int x, int y) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

void WindowTest::wheel(int dx, int dy) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEWHEEL;
    event.wheel.x = dx;
    event.wheel.y = dy;
    // Normal direction, so dy 1 is the wheel turned away from the user.
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

int WindowTest::countPixels(const Rect& rect, const std::function<bool(uint8_t, uint8_t, uint8_t)>& match) {
    // mkdtemp replaces the Xs to make a fresh folder for the capture file.
    char folder[] = "/tmp/kiln-window-XXXXXX";
    if (!mkdtemp(folder)) {
        ADD_FAILURE() << "no temporary folder";
        return -1;
    }
    const std::string path = std::string(folder) + "/frame.png";
    bool captured = false;
    // Once the whole frame is drawn: the engine's overlays come after the
    // scene's render queue.
    director->setFrameDrawnCallback(
        [&] { utils::onCaptureScreen([&](bool ok, const std::string&) { captured = ok; }, path); });
    // The capture is armed for this one frame and disarmed right after it, so later frames do not
    // overwrite the file.
    frame();
    director->setFrameDrawnCallback(nullptr);
    Image* image = new Image();
    int count = 0;
    // captured is only true if the capture callback ran during that frame and reported success.
    if (!captured || !image->initWithImageFile(path)) {
        ADD_FAILURE() << "the frame could not be captured";
        count = -1;
    } else {
        // Rows are stored top-down.
        const int width = image->getWidth();
        const int height = image->getHeight();
        const int bytes = image->getBitPerPixel() / 8;
        for (int y = static_cast<int>(rect.getMinY()); y < static_cast<int>(rect.getMaxY()); ++y) {
            for (int x = static_cast<int>(rect.getMinX()); x < static_cast<int>(rect.getMaxX()); ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height) {
                    continue;
                }
                // A row y counted from the bottom sits at stored row height - 1 - y; y 140 in a
                // 320-high frame is row 179.
                const unsigned char* p = image->getData() + ((height - 1 - y) * width + x) * bytes;
                count += match(p[0], p[1], p[2]) ? 1 : 0;
            }
        }
    }
    image->release();
    // The PNG and its folder are removed whether the count succeeded or not.
    unlink(path.c_str());
    rmdir(folder);
    return count;
}

} // namespace kiln::test
