#include "director/Director.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>

#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/CoreServices.h"
#include "core/EventCustom.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/ScriptCallScope.h"
#include "core/ScriptEngineManager.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "director/Console.h"
#include "director/DisplayLinkDirector.h"
#include "director/GLView.h"
#include "director/NativeViewHosting.h"
#include "director/RenderView.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/NativeView.h"
#include "platform/UserDefault.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLFrame.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/ActionManager.h"
#include "scene/Camera.h"
#include "scene/DrawPrimitives.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"

namespace kiln {

const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

Director* Director::s_SharedDirector = nullptr;

namespace {

constexpr float kFloatEpsilon = 1.1920929e-7f;

bool systemClock(int64_t* seconds, int64_t* microseconds, void*) {
    struct timeval now;
    if (gettimeofday(&now, nullptr) != 0) {
        return false;
    }
    *seconds = now.tv_sec;
    *microseconds = now.tv_usec;
    return true;
}

// out = m x v, column-major.
void transform4(const Mat4& m, const float v[4], float out[4]) {
    for (int r = 0; r < 4; ++r) {
        out[r] = m.m[r] * v[0] + m.m[4 + r] * v[1] + m.m[8 + r] * v[2] + m.m[12 + r] * v[3];
    }
}

} // namespace

Director::Hooks& Director::hooks() {
    static Hooks s_hooks;
    return s_hooks;
}

Director* Director::getInstance() {
    if (!s_SharedDirector) {
        s_SharedDirector = new (std::nothrow) DisplayLinkDirector();
        if (s_SharedDirector) {
            SceneServices::setCurrent(s_SharedDirector);
            s_SharedDirector->init();
        }
    }
    return s_SharedDirector;
}

namespace {

// The areas below reach the director through its services interfaces and make
// it on first use, as Director::getInstance does. This file registers how:
// wherever the director is linked into a program, it can be made.
CoreServices* makeDirector() { return Director::getInstance(); }
const bool s_factoryRegistered = (CoreServices::setFactory(&makeDirector), true);
// The native views over the GL surface read the director's view the same way.
const bool s_nativeHostInstalled = (NativeViewLayer::getInstance()->setHost(directorNativeViewHost()), true);

} // namespace

Director* Director::peekInstance() {
    return s_SharedDirector;
}

Director::Director() = default;

bool Director::init() {
    setDefaultValues();

    _notificationNode = nullptr;
    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(15);

    _accumDt = 0.0f;
    _frameRate = 0.0f;
    _totalFrames = 0;
    _frames = 0;
    _FPSLabel = _drawnBatchesLabel = _drawnVerticesLabel = nullptr;

    _lastUpdate = new FrameTime();
    // The first frame measures from start-up rather than from an undefined time.
    _clock = nullptr;
    _clockUserData = nullptr;
    systemClock(&_lastUpdate->seconds, &_lastUpdate->microseconds, nullptr);
    _nextDeltaTimeZero = false;
    _paused = false;
    _purgeDirectorInNextLoop = false;

    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _contentScaleFactor = 1.0f;

    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);

    _eventDispatcher = new EventDispatcher();

    _eventAfterDraw = new EventCustom(EVENT_AFTER_DRAW);
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new EventCustom(EVENT_AFTER_VISIT);
    _eventAfterVisit->setUserData(this);
    _eventAfterUpdate = new EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new EventCustom(EVENT_PROJECTION_CHANGED);
    _eventProjectionChanged->setUserData(this);

    initTextureCache();
    initMatrixStack();

    _renderer = new Renderer();
    _console = hooks().createConsole ? hooks().createConsole(this) : nullptr;
    return true;
}

Director::~Director() {
    KILN_SAFE_RELEASE(_FPSLabel);
    KILN_SAFE_RELEASE(_drawnVerticesLabel);
    KILN_SAFE_RELEASE(_drawnBatchesLabel);
    KILN_SAFE_RELEASE(_runningScene);
    KILN_SAFE_RELEASE(_notificationNode);
    releaseOverlays();
    KILN_SAFE_RELEASE(_scheduler);
    KILN_SAFE_RELEASE(_actionManager);

    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;

    delete _renderer;
    // Objects freed from here on (the scene stack below) let their storage
    // go at once rather than to a renderer that is gone.
    _renderer = nullptr;
    if (_console && hooks().destroyConsole) {
        hooks().destroyConsole(_console);
    }
    _console = nullptr;

    KILN_SAFE_RELEASE(_eventDispatcher);
    delete _lastUpdate;
    // A director destroyed without a purge still owns its texture cache.
    if (_textureCache) {
        destroyTextureCache();
    }
    KILN_SAFE_RELEASE(_openGLView);

    Configuration::destroyInstance();
    if (s_SharedDirector == this) {
        s_SharedDirector = nullptr;
    }
    if (SceneServices::peek() == this) {
        SceneServices::setCurrent(nullptr);
    }
    for (Scene* scene : _scenesStack) {
        scene->release();
    }
    _scenesStack.clear();
    for (Scene* scene : _leavingScenes) {
        scene->release();
    }
    _leavingScenes.clear();
    // Frees that scripts made in this frame (or in the exit handlers above).
    ScriptCallScope::drain();
}

void Director::setDefaultValues() {
    Configuration* conf = Configuration::getInstance();

    double fps = conf->getValue("kiln.fps", Value(60)).asDouble();
    _oldAnimationInterval = _animationInterval = 1.0 / fps;

    _displayStats = conf->getValue("kiln.display_fps", Value(false)).asBool();

    std::string projection = conf->getValue("kiln.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = Projection::_3D;
    } else if (projection == "2d") {
        _projection = Projection::_2D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    }

    std::string pixelFormat =
        conf->getValue("kiln.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    } else if (pixelFormat == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    } else if (pixelFormat == "rgba5551") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);
    }

    bool pvrAlphaPremultiplied =
        conf->getValue("kiln.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool();
    Image::setPVRImagesHavePremultipliedAlpha(pvrAlphaPremultiplied);
}

// --- services ---

void Director::setScheduler(Scheduler* scheduler) {
    if (_scheduler != scheduler) {
        KILN_SAFE_RETAIN(scheduler);
        KILN_SAFE_RELEASE(_scheduler);
        _scheduler = scheduler;
    }
}

void Director::setActionManager(ActionManager* actionManager) {
    if (_actionManager != actionManager) {
        KILN_SAFE_RETAIN(actionManager);
        KILN_SAFE_RELEASE(_actionManager);
        _actionManager = actionManager;
    }
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
    if (_eventDispatcher != dispatcher) {
        KILN_SAFE_RETAIN(dispatcher);
        KILN_SAFE_RELEASE(_eventDispatcher);
        _eventDispatcher = dispatcher;
    }
}

void Director::initTextureCache() {
    _textureCache = new TextureCache();
}

void Director::destroyTextureCache() {
    if (_textureCache) {
        _textureCache->waitForQuit();
        KILN_SAFE_RELEASE_NULL(_textureCache);
    }
}

void Director::setNotificationNode(Node* node) {
    if (node == _notificationNode) {
        return;
    }
    KILN_SAFE_RELEASE(_notificationNode);
    _notificationNode = node;
    KILN_SAFE_RETAIN(_notificationNode);
}

void Director::addOverlay(Node* node) {
    if (!node || hasOverlay(node)) {
        return;
    }
    node->retain();
    _overlays.push_back(node);
}

void Director::removeOverlay(Node* node) {
    auto it = std::find(_overlays.begin(), _overlays.end(), node);
    if (it == _overlays.end()) {
        return;
    }
    _overlays.erase(it);
    node->release();
}

bool Director::hasOverlay(const Node* node) const {
    return node && std::find(_overlays.begin(), _overlays.end(), node) != _overlays.end();
}

void Director::releaseOverlays() {
    // Taken out first: a release may remove another overlay.
    std::vector<Node*> overlays;
    overlays.swap(_overlays);
    for (Node* node : overlays) {
        node->release();
    }
}

// --- GL view and coordinates ---

void Director::setOpenGLView(GLView* view) {
    if (_openGLView == view) {
        return;
    }
    // Everything below reads the view; a null one would crash the first frame.
    if (!view) {
        log("Director::setOpenGLView: ignoring a null view");
        return;
    }
    // The GL set-up below goes to the view's own context (a view a script
    // made mid-frame left the old one current).
    if (RenderView* surface = view->getEAGLView()) {
        surface->makeCurrent();
    }
    gatherGPUInfo(Configuration::getInstance());

    KILN_SAFE_RELEASE(_openGLView);
    _openGLView = view;
    KILN_SAFE_RETAIN(_openGLView);

    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    createStatsLabel();
    if (_openGLView) {
        setGLDefaultValues();
    }
    _renderer->initGLView();
    if (_eventDispatcher) {
        _eventDispatcher->setEnabled(true);
    }
}

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor,
                _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const {
    return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

void Director::setContentScaleFactor(float scaleFactor) {
    // Everything that divides by the factor (the statistics layout among
    // them) needs a finite, positive one.
    if (!std::isfinite(scaleFactor) || scaleFactor <= 0.0f) {
        log("Director: content scale factor %g refused (it must be finite and positive)", scaleFactor);
        return;
    }
    if (scaleFactor != _contentScaleFactor) {
        _contentScaleFactor = scaleFactor;
        createStatsLabel();
    }
}

void Director::setViewport() {
    if (_openGLView) {
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
    }
}

void Director::setScissorInPoints(float x, float y, float width, float height) {
    if (_openGLView) {
        _openGLView->setScissorInPoints(x, y, width, height);
    }
}

Rect Director::getScissorRect() const {
    return _openGLView ? _openGLView->getScissorRect() : Rect::ZERO;
}

Vec2 Director::convertViewPointToGL(const Vec2& point) {
    // Without a GL view there is no projection to convert through (tools and
    // tests run without one); the view point is the best answer then.
    return _openGLView ? convertToGL(point) : point;
}

void Director::setIMEKeyboardState(bool open) {
    if (_openGLView) {
        _openGLView->setIMEKeyboardState(open);
    }
}

void Director::setIMEKeyboardType(int type) {
    if (_openGLView) {
        _openGLView->setIMEKeyboardType(type);
    }
}

void Director::setTextFieldRect(const Rect& rect) {
    if (_openGLView) {
        _openGLView->setTextFieldRect(rect);
    }
}

void Director::doAnimationWhenKeyboardMove(float duration, float distance) {
    if (_openGLView) {
        _openGLView->doAnimationWhenKeyboardMove(duration, distance);
    }
}

bool Director::dispatchEvent(Event* event) {
    if (!_eventDispatcher) {
        return false;
    }
    _eventDispatcher->dispatchEvent(event);
    return true;
}

bool Director::isCullingEnabled() const {
    return !(_runningScene && _runningScene->getDefaultCamera() != Camera::getVisitingCamera());
}

float Director::getZEye() const {
    return _winSizeInPoints.height / 1.1566f;
}

Vec2 Director::convertToGL(const Vec2& uiPoint) {
    Mat4 transform = GLToClipTransform();
    Mat4 inverse = transform.getInversed();
    // The depth of the plane z = 0 in clip space.
    float zClip = transform.m[14] / transform.m[15];
    Size glSize = _openGLView->getDesignResolutionSize();
    float clip[4] = {2.0f * uiPoint.x / glSize.width - 1.0f,
                     1.0f - 2.0f * uiPoint.y / glSize.height, zClip, 1.0f};
    float gl[4];
    transform4(inverse, clip, gl);
    return Vec2(gl[0] / gl[3], gl[1] / gl[3]);
}

Vec2 Director::convertToUI(const Vec2& glPoint) {
    Mat4 transform = GLToClipTransform();
    float point[4] = {glPoint.x, glPoint.y, 0.0f, 1.0f};
    float clip[4];
    transform4(transform, point, clip);
    clip[0] /= clip[3];
    clip[1] /= clip[3];
    clip[2] /= clip[3];
    Size glSize = _openGLView->getDesignResolutionSize();
    return Vec2(glSize.width * (clip[0] * 0.5f + 0.5f), glSize.height * (-clip[1] * 0.5f + 0.5f));
}

// --- GL defaults and projection ---

void Director::setGLDefaultValues() {
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(_projection);
    GL::clearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void Director::setAlphaBlending(bool on) {
    if (on) {
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        GL::blendFunc(GL_ONE, GL_ZERO);
    }
}

void Director::setDepthTest(bool on) { GL::setDepthTest(on); }

void Director::setProjection(Projection projection) {
    Size size = _winSizeInPoints;
    setViewport();

    switch (projection) {
    case Projection::_3D: {
        float zeye = getZEye();
        Mat4 perspective;
        Mat4 lookAt;
        Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2,
                                &perspective);
        Vec3 eye(size.width / 2, size.height / 2, zeye);
        Vec3 center(size.width / 2, size.height / 2, 0.0f);
        Vec3 up(0.0f, 1.0f, 0.0f);
        Mat4::createLookAt(eye, center, up, &lookAt);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, perspective);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, lookAt);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::_2D: {
        Mat4 orthographic;
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024,
                                          &orthographic);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthographic);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    default:
        // Custom: whoever chose it owns the matrices.
        break;
    }

    _projection = projection;
    GL::setProjectionMatrixDirty();
    _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

// --- matrix stacks ---

std::vector<Mat4>& Director::stackFor(MATRIX_STACK_TYPE type) {
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return _projectionMatrixStack;
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return _textureMatrixStack;
    default:
        return _modelViewMatrixStack;
    }
}

static bool isKnownStack(MATRIX_STACK_TYPE type) {
    int value = static_cast<int>(type);
    return value >= 0 && value <= 2;
}

void Director::pushMatrix(MATRIX_STACK_TYPE type) {
    if (!isKnownStack(type)) {
        return;
    }
    std::vector<Mat4>& stack = stackFor(type);
    Mat4 top = stack.back();
    stack.push_back(top);
}

void Director::popMatrix(MATRIX_STACK_TYPE type) {
    if (!isKnownStack(type)) {
        return;
    }
    // The stack is never left empty: popping its last matrix leaves identity.
    std::vector<Mat4>& stack = stackFor(type);
    if (stack.size() > 1) {
        stack.pop_back();
    } else {
        stack.back() = Mat4::IDENTITY;
    }
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type) {
    if (isKnownStack(type)) {
        stackFor(type).back() = Mat4::IDENTITY;
    }
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    if (isKnownStack(type)) {
        stackFor(type).back() = mat;
    }
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    if (isKnownStack(type)) {
        Mat4& top = stackFor(type).back();
        top = top * mat;
    }
}

const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const {
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return _projectionMatrixStack.back();
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return _textureMatrixStack.back();
    default:
        return _modelViewMatrixStack.back();
    }
}

void Director::resetMatrixStack() {
    _modelViewMatrixStack.clear();
    _projectionMatrixStack.clear();
    _textureMatrixStack.clear();
    _modelViewMatrixStack.push_back(Mat4::IDENTITY);
    _projectionMatrixStack.push_back(Mat4::IDENTITY);
    _textureMatrixStack.push_back(Mat4::IDENTITY);
}

// The scene stack lives in DirectorSceneStack.cpp.

// --- main loop and timing ---

void Director::setClock(ClockFunction clock, void* userData) {
    _clock = clock;
    _clockUserData = userData;
    // Measure the next frame from the new clock's present.
    ClockFunction read = _clock ? _clock : systemClock;
    int64_t seconds = 0;
    int64_t micros = 0;
    if (read(&seconds, &micros, _clockUserData)) {
        _lastUpdate->seconds = seconds;
        _lastUpdate->microseconds = micros;
    }
}

void Director::calculateDeltaTime() {
    ClockFunction read = _clock ? _clock : systemClock;
    int64_t seconds = 0;
    int64_t micros = 0;
    if (!read(&seconds, &micros, _clockUserData)) {
        _deltaTime = 0.0f;
        return;
    }

    if (_nextDeltaTimeZero) {
        _deltaTime = 0.0f;
        _nextDeltaTimeZero = false;
    } else {
        _deltaTime = static_cast<float>(seconds - _lastUpdate->seconds) +
                     static_cast<float>(micros - _lastUpdate->microseconds) / 1000000.0f;
        _deltaTime = std::max(0.0f, _deltaTime);
    }
    _lastUpdate->seconds = seconds;
    _lastUpdate->microseconds = micros;
}

void Director::drawScene() {
    calculateDeltaTime();
    if (_deltaTime < kFloatEpsilon) {
        return;
    }

    if (_openGLView) {
        _openGLView->pollEvents();
    }

    if (!_paused) {
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    } else {
        // Work other threads hand over (the debug console's "director
        // resume" among it) must not wait for a resume that only it brings.
        _scheduler->runFunctionsToPerform();
    }

    GL::clear();

    if (_switchPending) {
        setNextScene();
    }

    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    if (_runningScene) {
        _renderer->clearDrawStats();
        _runningScene->render(_renderer);
        _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }

    if (_notificationNode) {
        _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    }

    // A copy: drawing may not change the list, but stay safe if it does.
    const std::vector<Node*> overlays = _overlays;
    for (Node* overlay : overlays) {
        overlay->visit(_renderer, Mat4::IDENTITY, 0);
    }

    if (_displayStats) {
        showStats();
    }

    _renderer->render();

    _eventDispatcher->dispatchEvent(_eventAfterDraw);
    if (_frameDrawn) {
        // A copy: the callback may replace itself.
        std::function<void()> frameDrawn = _frameDrawn;
        frameDrawn();
    }

    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    _totalFrames++;

    if (_openGLView) {
        _openGLView->swapBuffers();
    }

    if (_displayStats) {
        calculateMPF();
    }
}

void Director::pause() {
    if (_paused) {
        return;
    }
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(1 / 4.0);
    _paused = true;
}

void Director::resume() {
    if (!_paused) {
        return;
    }
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
}

// --- statistics (drawn by the statistics display when it is linked in) ---

void Director::createStatsLabel() {
    if (hooks().createStatsLabel) {
        hooks().createStatsLabel(this);
    }
}

void Director::showStats() {
    if (hooks().showStats) {
        hooks().showStats(this);
    }
}

void Director::calculateMPF() {
    if (hooks().calculateMPF) {
        hooks().calculateMPF(this);
    }
}

// --- caches ---

void Director::purgeCachedData() {
    if (hooks().purgeCachedData) {
        // Fonts first; sprite frames are purged by the hook too, and only with a view.
        hooks().purgeCachedData(this);
    }
    if (s_SharedDirector && s_SharedDirector->getOpenGLView()) {
        _textureCache->removeUnusedTextures();
        log("%s\n", _textureCache->getCachedTextureInfo().c_str());
    }
    FileUtils::getInstance()->purgeCachedEntries();
}

void Director::stopWorkers() {
    if (_console) {
        _console->stop();
    }
    if (_textureCache) {
        _textureCache->waitForQuit();
    }
    CoreServices::stopWorkers();
}

void Director::letGoOfScenes() {
    _scheduler->unscheduleAll();
    if (_eventDispatcher) {
        _eventDispatcher->setEnabled(false);
    }

    letGoOfScenesAtPurge();

    for (Scene* scene : _scenesStack) {
        scene->release();
    }
    _scenesStack.clear();
    // What a handler on the way made leave is let go without its calls.
    for (Scene* scene : _leavingScenes) {
        scene->release();
    }
    _leavingScenes.clear();
    // Nodes hold the action manager and it holds the nodes of running actions:
    // scenes still in a transition or covered in the stack would keep each
    // other and the manager alive after this director is gone.
    _actionManager->removeAllActions();
}

void Director::purgeDirector() {
    _scheduler->unscheduleAll();
    // Workers go before anything they use: scenes, caches, files.
    stopWorkers();

    letGoOfScenes();

    stopAnimation();

    if (hooks().destroyStats) {
        hooks().destroyStats(this);
    }
    KILN_SAFE_RELEASE_NULL(_FPSLabel);
    KILN_SAFE_RELEASE_NULL(_drawnBatchesLabel);
    KILN_SAFE_RELEASE_NULL(_drawnVerticesLabel);

    // Overlays hold textures and event listeners: they go before the caches
    // and the dispatcher.
    releaseOverlays();

    if (hooks().purgeDirector) {
        hooks().purgeDirector(this);
    }
    // The scenes' exit handlers may have started work again (a sound, a
    // request): it ends here, before the files and the view go.
    stopWorkers();
    // The drawing primitives keep a program that dies with the program cache.
    DrawPrimitives::free();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();
    GL::invalidateStateCache();

    destroyTextureCache();

    if (_openGLView) {
        GLView* view = _openGLView;
        _openGLView = nullptr;
        // end() releases the reference this director held.
        view->end();
    }

    release();
}

void Director::endRun() {
    if (_endingRun) {
        return;
    }
    // From here an end or a loop that a handler or finalizer asks for does
    // nothing (mainLoop, and endRun above): this director goes in its own
    // turn below.
    _endingRun = true;
    letGoOfScenes();
    // As at a frame's end: a run ended before its first frame (a quit during
    // the launch) holds all that the entry script made there.
    releaseFrameObjects();
    // The scripts end here, with every service standing; the script engine
    // gives up what they retained once its state is closed.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    // Workers go now, before the caches, files and view they use; the
    // purge's second stop catches work that exit handlers or finalizers
    // started. Releases this director.
    purgeDirector();
}

void Director::releaseFrameObjects() {
    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptCallScope::drain();
}

bool Director::secondsSinceFrameStart(float* seconds) const {
    if (!_lastUpdate) {
        return false;
    }
    int64_t nowSeconds = 0;
    int64_t nowMicros = 0;
    bool read = _clock ? _clock(&nowSeconds, &nowMicros, _clockUserData)
                       : systemClock(&nowSeconds, &nowMicros, nullptr);
    if (!read) {
        return false;
    }
    *seconds = static_cast<float>(nowSeconds - _lastUpdate->seconds) +
               static_cast<float>(nowMicros - _lastUpdate->microseconds) / 1000000.0f;
    return true;
}

} // namespace kiln
