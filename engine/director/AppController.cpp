#include "director/AppController.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <iterator>

#include "core/Configuration.h"
#include "core/EngineUtils.h"
#include "core/Log.h"
#include "core/ScriptEngineManager.h"
#include "director/Application.h"
#include "director/Console.h"
#include "director/Director.h"
#include "director/FontCacheHooks.h"
#include "director/FrameDriver.h"
#include "director/GLViewImpl.h"
#include "director/ScreenCapture.h"
#include "director/SpriteCacheHooks.h"
#include "director/StatsDisplay.h"
#include "platform/FileUtils.h"
#include "ui/WidgetFactory.h"

namespace kiln {

namespace {

AppController* s_controller = nullptr;

std::string withSlash(const std::string& path) {
    if (path.empty() || path.back() == '/') {
        return path;
    }
    return path + "/";
}

struct ScreenshotState {
    std::string path;
    int lastFrame = -1;
    bool requested = false;
    bool done = false;
    bool succeeded = false;
};

// Runs once the frame is wholly drawn: every camera's pass and both render
// queues (a capture queued among the commands would miss what is drawn after
// it), before the buffers swap.
void takeRequestedScreenshot(ScreenshotState* state) {
    if (!state->requested || state->done) {
        return;
    }
    utils::onCaptureScreen(
        [state](bool succeeded, const std::string& outputFile) {
            state->done = true;
            state->succeeded = succeeded;
            if (succeeded) {
                log("tarn: wrote %s", outputFile.c_str());
            }
        },
        state->path);
}

// Ctrl-C, termination and a hang-up (the terminal closing, a logout) ask
// for the run's end: the frame loop stops between frames, or never starts
// when the signal comes during the launch, and the run ends the one usual
// way. One quit, however many signals carry it: a closed terminal hangs the
// game up twice (the shell, then the kernel), a logout sends SIGTERM and
// SIGHUP together, timeout(1) may deliver its signal twice, and a shell that
// exits sends its stopped jobs SIGTERM a while later. What a terminal, a
// shell or a session manager sends as the session goes (SIGHUP, SIGTERM)
// joins the quit under way whenever it lands; only a Ctrl-C half a second or
// more after the first signal is a person insisting while a slow end runs,
// and ends the program at once.
//
// A write whose reader is gone (`| tee log` whose tee ended with the Ctrl-C,
// a pager quit, a dropped connection) fails with EPIPE and is dropped instead
// of killing the game in the middle of its play or its end.
constexpr int kRunSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int64_t kOneQuitNanoseconds = 500'000'000;
// When the first quit signal came (monotonic nanoseconds), 0 before it.
std::atomic<int64_t> s_firstQuitAt{0};
struct sigaction s_previousActions[std::size(kRunSignals)];
bool s_taken[std::size(kRunSignals)];
// The process ends with the run: the handlers stay until it exits, so that
// a signal of the same quit landing after the end's last step changes
// nothing (set by the program, not by a host that goes on afterwards).
bool s_keepUntilExit = false;

void onQuitSignal(int signal) {
    const int savedErrno = errno;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t at = std::max<int64_t>(1, int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
    int64_t first = 0;
    if (s_firstQuitAt.compare_exchange_strong(first, at)) {
        FrameDriver::requestQuit();
    } else if (signal == SIGINT && at - first >= kOneQuitNanoseconds) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        // Delivered, with its default action, once this handler returns.
        raise(signal);
    }
    errno = savedErrno;
}

// A handler rather than SIG_IGN: programs the game starts get the default
// action back when they exec, as a shell would give them.
void onBrokenPipe(int) {}

// A signal ignored at start stays ignored, as the launcher asked: `nohup`
// keeps a hang-up from ending the game, and a shell's background job is
// started deaf to the Ctrl-C meant for the script.
void installRunSignals() {
    s_firstQuitAt = 0;
    FrameDriver::clearQuitRequest();
    for (size_t i = 0; i < std::size(kRunSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = kRunSignals[i] == SIGPIPE ? onBrokenPipe : onQuitSignal;
        sigemptyset(&action.sa_mask);
        // Blocking calls under way (a script's read, a sleep) go on after it.
        action.sa_flags = SA_RESTART;
        s_taken[i] = sigaction(kRunSignals[i], nullptr, &s_previousActions[i]) == 0 &&
                     s_previousActions[i].sa_handler != SIG_IGN &&
                     sigaction(kRunSignals[i], &action, nullptr) == 0;
    }
}

void restoreRunSignals() {
    for (size_t i = 0; i < std::size(kRunSignals); ++i) {
        if (s_taken[i]) {
            sigaction(kRunSignals[i], &s_previousActions[i], nullptr);
            s_taken[i] = false;
        }
    }
}

void beforeFrame(int frame, void* user) {
    auto* state = static_cast<ScreenshotState*>(user);
    if (!state->path.empty() && frame == state->lastFrame) {
        state->requested = true;
    }
}

} // namespace

AppController::AppController(Application* application, const LaunchOptions& options)
    : _application(application), _options(options) {
    s_controller = this;
    // From before the script state opens until the controller goes, or the
    // process ends (keepSignalsUntilExit).
    installRunSignals();
}

AppController::~AppController() {
    shutdown();
    if (!s_keepUntilExit) {
        restoreRunSignals();
    }
    if (s_controller == this) {
        s_controller = nullptr;
    }
}

void AppController::keepSignalsUntilExit() {
    s_keepUntilExit = true;
}

AppController* AppController::getInstance() {
    return s_controller;
}

std::string AppController::absoluteFromWorkingFolder(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof(cwd))) {
        return path;
    }
    return withSlash(cwd) + path;
}

bool AppController::didFinishLaunching() {
    // The resource root takes the bundle's part: the default empty search
    // path stands for it, never for the folder tarn was started from. Both
    // folders outlive a reset of the file lookups (FileUtils::destroyInstance).
    std::string root;
    if (!_options.resourceRoot.empty()) {
        root = withSlash(absoluteFromWorkingFolder(_options.resourceRoot));
    }
    std::string writable;
    if (!_options.writablePath.empty()) {
        writable = withSlash(absoluteFromWorkingFolder(_options.writablePath));
        mkdir(writable.c_str(), 0755);
    }
    FileUtils::setLaunchFolders(root, writable);
    FileUtils::getInstance();

    _application->initGLContextAttrs();
    GLViewImpl::convertAttrs();

    RenderView::Config config;
    config.frame = Rect(0, 0, static_cast<float>(_options.width),
                        static_cast<float>(_options.height));
    config.pixelFormat = GLViewImpl::_pixelFormat;
    config.depthFormat = GLViewImpl::_depthFormat;
    if (_options.window) {
        _view = RenderView::createWindow(config);
        if (!_view) {
            log("tarn: no window could be opened; drawing headless instead");
        } else {
            log("tarn: drawing into a %dx%d window", _view->getWidth(), _view->getHeight());
        }
    }
    if (!_view) {
        _view = RenderView::createHeadless(config);
    }
    if (!_view) {
        log("tarn: no OpenGL ES 2.0 surface could be made");
        return false;
    }
    _view->setLifecycleHandler(&AppController::onLifecycle, this);
    _view->makeCurrent();

    // The statistics display draws only when switched on ("kiln.display_fps"
    // or Director::setDisplayStats); installed here so that switching works.
    StatsDisplay::install();
    // Memory warnings and the director's purge reach the font caches, then
    // the sprite caches.
    FontCacheHooks::install();
    SpriteCacheHooks::install();
    // The director makes its debug console through this hook; nothing listens
    // until a script asks it to.
    Console::installDirectorHooks();
    // Editor readers make widgets by class name through the object factory.
    ui::registerWidgetClasses();
    GLViewImpl* glView = GLViewImpl::createWithEAGLView(_view.get());
    Director* director = Director::getInstance();
    director->setOpenGLView(glView);
    FrameDriver::setFixedStep(_options.fixedDt);
    if (!_options.storeCatalogue.empty()) {
        // The in-app store's setting (extra/store's SandboxCatalogue::SETTING),
        // read when the game first uses the store. A file named on the command
        // line is resolved against the working folder.
        Configuration::getInstance()->setValue(
            "kiln.store.sandbox_catalogue", Value(absoluteFromWorkingFolder(_options.storeCatalogue)));
    }

    _application->run();
    if (!_application->hasFinishedLaunching()) {
        log("tarn: the application did not finish launching");
        return false;
    }
    return true;
}

int AppController::runMainLoop() {
    ScreenshotState screenshot;
    if (!_options.screenshot.empty()) {
        // A file named on the command line is the user's choice: it is resolved
        // against the working folder, not confined to the writable folder.
        screenshot.path = absoluteFromWorkingFolder(_options.screenshot);
        screenshot.lastFrame = _options.frames - 1;
        Director::getInstance()->setFrameDrawnCallback([&screenshot] { takeRequestedScreenshot(&screenshot); });
    }
    // A quit asked for during the launch ends the run before its first frame.
    const int frames = FrameDriver::runLoop(_options.frames, beforeFrame, &screenshot);
    const bool endedBeforeAFrame = frames == 0 && FrameDriver::isQuitRequested();

    if (!screenshot.path.empty() && !screenshot.done && !endedBeforeAFrame) {
        // Without a frame limit (or when the last frame was skipped), capture
        // one more frame now.
        if (Director::peekInstance() && FrameDriver::peekInstance()) {
            screenshot.requested = true;
            FrameDriver::peekInstance()->doCaller();
        }
    }
    if (!screenshot.path.empty()) {
        if (Director* director = Director::peekInstance()) {
            director->setFrameDrawnCallback(nullptr);
        }
    }
    if (!screenshot.path.empty() && !screenshot.succeeded) {
        log("tarn: the screenshot %s was not written", screenshot.path.c_str());
        return 1;
    }
    return 0;
}

void AppController::shutdown() {
    if (Director* director = Director::peekInstance()) {
        if (_view) {
            _view->makeCurrent();
        }
        director->endRun();
    } else {
        // No director (the launch failed before one, or the game's end has
        // run): scripts still open close before the application goes.
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
    FrameDriver::destroy();
    _view.reset();
}

void AppController::applicationWillResignActive() {
    Director::getInstance()->pause();
}

void AppController::applicationDidBecomeActive() {
    Director::getInstance()->resume();
}

void AppController::applicationDidEnterBackground() {
    _application->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground() {
    _application->applicationWillEnterForeground();
}

void AppController::applicationDidReceiveMemoryWarning() {
    Director::getInstance()->purgeCachedData();
}

void AppController::onLifecycle(RenderView::LifecycleEvent event, void* userData) {
    auto* controller = static_cast<AppController*>(userData);
    switch (event) {
    case RenderView::LifecycleEvent::ResignActive:
        controller->applicationWillResignActive();
        break;
    case RenderView::LifecycleEvent::BecomeActive:
        controller->applicationDidBecomeActive();
        break;
    case RenderView::LifecycleEvent::EnterBackground:
        controller->applicationDidEnterBackground();
        break;
    case RenderView::LifecycleEvent::EnterForeground:
        controller->applicationWillEnterForeground();
        break;
    case RenderView::LifecycleEvent::LowMemory:
        controller->applicationDidReceiveMemoryWarning();
        break;
    }
}

} // namespace kiln
