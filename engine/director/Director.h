#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "scene/SceneServices.h"

namespace kiln {

class ActionManager;
class Console;
class Event;
class EventCustom;
class EventDispatcher;
class GLView;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

// The singleton that runs the game: scene stack, main loop, matrix stacks and
// the services every node reaches (scheduler, actions, events, renderer). The
// areas below it see it through the services interfaces it implements.
class Director : public Ref, public SceneServices {
public:
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_UPDATE;

    static Director* getInstance();
    // Non-creating read of the instance (null when none exists).
    static Director* peekInstance();

    ~Director() override;

    virtual bool init();
    virtual void setAnimationInterval(double seconds) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;

    void setDefaultValues();

    // Services.
    Scheduler* getScheduler() const override { return _scheduler; }
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const override { return _actionManager; }
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const override { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    Renderer* getRenderer() const override { return _renderer; }
    TextureCache* getTextureCache() const override { return _textureCache; }
    Console* getConsole() const { return _console; }
    void initTextureCache();
    void destroyTextureCache();

    // GL view and coordinates.
    GLView* getOpenGLView() const { return _openGLView; }
    void setOpenGLView(GLView* view);
    const Size& getWinSize() const override { return _winSizeInPoints; }
    Size getWinSizeInPixels() const override;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // A factor that is not finite and positive is refused (logged).
    void setContentScaleFactor(float scaleFactor);
    float getContentScaleFactor() const override { return _contentScaleFactor; }
    void setViewport() override;
    float getZEye() const override;
    Vec2 convertToGL(const Vec2& uiPoint);
    Vec2 convertToUI(const Vec2& glPoint);
    // The GL view writes the window size directly when its design resolution changes.
    void setWinSizeInPoints(const Size& size) { _winSizeInPoints = size; }
    void setScissorInPoints(float x, float y, float width, float height) override;
    Rect getScissorRect() const override;
    // The view's conversion when there is a GL view; the point itself otherwise.
    Vec2 convertViewPointToGL(const Vec2& point) override;
    // Through the GL view; nothing without one.
    void setIMEKeyboardState(bool open) override;
    void setIMEKeyboardType(int type) override;
    void setTextFieldRect(const Rect& rect) override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    // Through the event dispatcher; false when there is none.
    bool dispatchEvent(Event* event) override;
    bool isCullingEnabled() const override;

    // GL defaults and projection.
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    void setProjection(Projection projection) override;
    Projection getProjection() const override { return _projection; }

    // Matrix stacks.
    void pushMatrix(MATRIX_STACK_TYPE type) override;
    void popMatrix(MATRIX_STACK_TYPE type) override;
    void loadIdentityMatrix(MATRIX_STACK_TYPE type) override;
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) override;
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) override;
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const override;
    void resetMatrixStack() override;
    void initMatrixStack() { resetMatrixStack(); }

    // Scene stack.
    Scene* getRunningScene() const override { return _runningScene; }
    // The scene a pending switch brings in (the stack's top), or, while the
    // switch runs, the one it is bringing in; null when none is pending.
    Scene* getNextScene() const { return _nextScene; }
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    void popScene();
    void popToRootScene();
    void popToSceneStackLevel(int level);
    void end();
    // The end of a GL view asked for by one who holds no reference to it (a
    // script): the director's view ends the run, as end() does, and goes
    // with the director's purge; any other view is left to its owner (a log
    // line says so).
    static void endView(GLView* view);
    // Whether the pending switch cleans up the running scene: it has left
    // the stack.
    bool isSendCleanupToScene() const;
    size_t getSceneStackSize() const { return _scenesStack.size(); }
    // Whether the stack holds the scene (the next scene is always its top).
    bool isSceneInStack(const Scene* scene) const;
    // Whether a scene that left the stack still waits for the switch that
    // lets it go (with its exit and cleanup).
    bool isSceneLeaving(const Scene* scene) const;
    bool isPurgeRequested() const { return _purgeDirectorInNextLoop; }

    Node* getNotificationNode() const { return _notificationNode; }
    void setNotificationNode(Node* node);

    // The engine's own overlays (an alert in the window): drawn over all the
    // game draws, after the notification node, in the order they were added.
    // Retained until removed or until this director is purged; scripts do not
    // reach them. Adding one twice keeps one. Fields get no keys while one is up.
    void addOverlay(Node* node);
    void removeOverlay(Node* node);
    bool hasOverlay(const Node* node) const;
    const std::vector<Node*>& getOverlays() const { return _overlays; }

    // Main loop and timing.
    void drawScene();
    void calculateDeltaTime();
    // The switch to the stack's top, made once a frame while one is pending.
    void setNextScene();
    float getDeltaTime() const { return _deltaTime; }
    unsigned int getTotalFrames() const override { return _totalFrames; }
    double getAnimationInterval() const override { return _animationInterval; }
    bool isPaused() const { return _paused; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    void pause();
    void resume();

    // Replaces the wall clock (seconds, microseconds) that frames measure their
    // delta with; false from the clock means it could not be read. Null restores
    // the system clock. Fixed-step drivers and tests use it.
    using ClockFunction = bool (*)(int64_t* seconds, int64_t* microseconds, void* userData);
    void setClock(ClockFunction clock, void* userData);
    ClockFunction getClock() const { return _clock; }
    // Seconds from the start of the current frame to now on the director's
    // clock; false before the first frame or when the clock cannot be read.
    bool secondsSinceFrameStart(float* seconds) const;

    // Statistics display (the labels themselves are built by the stats code).
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    bool isDisplayStats() const { return _displayStats; }
    void createStatsLabel();
    void showStats();
    void calculateMPF();
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }

    // Caches.
    void purgeCachedData();
    // Ends this director: stops and joins every worker thread (its console,
    // the texture loader and those registered with CoreServices::addWorkerStop:
    // audio, network, loaders), then lets the scenes go, destroys the caches
    // and releases the view and itself.
    void purgeDirector();
    // The first part of the purge, for the end of the run: stops the
    // scheduler's calls and the events and lets every scene go (their exit
    // and cleanup handlers run), leaving the services, caches, files and
    // workers as they are. What runs between this and the purge (the script
    // state closing) finds them as the game set them up; the purge then
    // finds no scene.
    void letGoOfScenes();
    // The end of the run, whatever ends it: the host stopping the loop (a
    // frame limit, a closed window, a signal) or the game ending itself
    // (end(), popping its last scene), which the frame driver's next firing
    // carries out. The scenes go first, their handlers still reaching the
    // scripts; then the script state closes, its finalizers finding the
    // files, user defaults, audio and this director with its services as
    // the game set them up; what the scripts retained goes after it; then
    // the purge stops the workers and destroys the rest, this director
    // included. Runs once: calls made while it runs (a finalizer ending the
    // director and running its loop) leave it to go on.
    void endRun();
    // True from the start of endRun until this director is gone.
    bool isEndingRun() const { return _endingRun; }

    // Called after the whole frame is drawn (every camera's pass, both render
    // queues, the notification node and the statistics), before the buffers
    // swap: what the frame shows can be read back here. One callback; an
    // empty one removes it. Scripts cannot remove it, unlike a listener.
    void setFrameDrawnCallback(std::function<void()> callback) { _frameDrawn = std::move(callback); }

    // Hooks for parts of the engine that live outside the core library's
    // dependency graph (fonts, sprite-frame and animation caches, statistics,
    // console). Each is a plain function; null means nothing to do.
    struct Hooks {
        void (*purgeCachedData)(Director*) = nullptr;   // fonts, sprite frames
        void (*purgeDirector)(Director*) = nullptr;     // caches destroyed with the director
        void (*createStatsLabel)(Director*) = nullptr;
        void (*showStats)(Director*) = nullptr;
        void (*calculateMPF)(Director*) = nullptr;
        void (*destroyStats)(Director*) = nullptr;
        Console* (*createConsole)(Director*) = nullptr;
        void (*destroyConsole)(Console*) = nullptr;
    };
    static Hooks& hooks();

    // Statistics state that the statistics display reads and writes (the labels
    // are retained; the director releases them when it is purged or destroyed).
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;
    float _secondsPerFrame = 0.0f;
    unsigned int _frames = 0;
    Node* _FPSLabel = nullptr;
    Node* _drawnBatchesLabel = nullptr;
    Node* _drawnVerticesLabel = nullptr;

protected:
    Director();

    // The scene stack's bookkeeping (DirectorSceneStack.cpp).
    void requestSwitch();
    void leaveStack(Scene* scene);
    void standInForCoveredTransitions();
    // `stackShows`: what a transition on the stack shows waits too (not at
    // the purge, where everything goes).
    void letGo(std::vector<Scene*> work, const std::vector<Scene*>& shown, bool stackShows);
    void letGoOfScenesAtPurge();
    // A frame's end: what only the autorelease pool holds goes, then what
    // scripts freed while the engine methods that called them ran.
    static void releaseFrameObjects();

    bool _purgeDirectorInNextLoop = false;
    bool _endingRun = false;
    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    float _deltaTime = 0.0f;
    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;
    double _animationInterval = 1.0 / 60;
    double _oldAnimationInterval = 1.0 / 60;
    bool _displayStats = false;
    bool _paused = false;
    unsigned int _totalFrames = 0;
    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    // A stack call since the last switch: the next frame switches to the top.
    bool _switchPending = false;
    std::vector<Scene*> _scenesStack;  // retained
    // Scenes that left the stack and still wait for their exit and cleanup
    // (retained): until the next switch, or while a running transition
    // shows them.
    std::vector<Scene*> _leavingScenes;
    struct FrameTime {
        int64_t seconds = 0;
        int64_t microseconds = 0;
    };
    FrameTime* _lastUpdate = nullptr;
    bool _nextDeltaTimeZero = true;
    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    Node* _notificationNode = nullptr;
    std::vector<Node*> _overlays;  // retained
    Renderer* _renderer = nullptr;
    Console* _console = nullptr;
    ClockFunction _clock = nullptr;
    void* _clockUserData = nullptr;

    static Director* s_SharedDirector;

private:
    std::vector<Mat4>& stackFor(MATRIX_STACK_TYPE type);
    void releaseOverlays();
    void stopWorkers();

    std::function<void()> _frameDrawn;
};

} // namespace kiln
