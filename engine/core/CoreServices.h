#pragma once

#include "core/Geometry.h"
#include "core/math/Vec2.h"

namespace kiln {

class Event;
class Scheduler;

// What code below the director needs from it, seen from the core: the
// scheduler, event delivery and the view's coordinates. The director implements
// this and the interfaces built on it (RenderServices, SceneServices), so that
// lower areas reach it without depending on it.
class CoreServices {
public:
    // The running director; made on first use, as Director::getInstance does,
    // wherever the director is part of the program. Null otherwise.
    static CoreServices* get();
    // The running director, never made here (destructors and exit paths).
    static CoreServices* peek();

    // Called by the director when it starts and stops being the running one.
    static void setCurrent(CoreServices* services);
    // How get() makes a director (registered by the director's own code).
    static void setFactory(CoreServices* (*factory)());

    // Worker threads: every part of the engine that starts threads registers,
    // once, a function that stops and joins all of them (the same function
    // again changes nothing). The director's purge runs them, oldest first,
    // before it tears down what the threads use, so that nothing outlives
    // the engine or runs into libraries being unloaded. Registering is open
    // to any thread; stopWorkers belongs to the main thread.
    static void addWorkerStop(void (*stop)());
    static void stopWorkers();

    virtual Scheduler* getScheduler() const = 0;
    // Delivers an event through the director's event dispatcher; false (nothing
    // delivered) when there is none.
    virtual bool dispatchEvent(Event* event) = 0;
    // A point in view coordinates (origin top left) in GL coordinates; the point
    // itself when there is no GL view to convert through.
    virtual Vec2 convertViewPointToGL(const Vec2& point) = 0;
    // Opens or closes the on-screen keyboard through the GL view; nothing when
    // there is no GL view.
    virtual void setIMEKeyboardState(bool open) = 0;
    // The kind of on-screen keyboard (0 plain, 1 password), the rectangle of
    // the text field being edited (world points), and the view's slide when
    // the keyboard would cover that field: through the GL view; nothing when
    // there is no GL view.
    virtual void setIMEKeyboardType(int type) = 0;
    virtual void setTextFieldRect(const Rect& rect) = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;

protected:
    virtual ~CoreServices() = default;
};

} // namespace kiln
