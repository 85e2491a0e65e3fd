#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/math/Vec2.h"

namespace kiln {

class Touch;
class RenderView;

// How the design resolution maps onto the frame.
enum class ResolutionPolicy : int32_t {
    EXACT_FIT = 0,
    NO_BORDER = 1,
    // Behaves as EXACT_FIT: no rule of its own.
    SHOW_ALL = 2,
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

struct GLContextAttrs {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

// Maximum number of simultaneous touches the view tracks.
constexpr int kMaxTouches = 15;

// The engine's window on the platform surface: maps the design resolution onto
// the frame, sets viewports in design points and turns platform touches into
// engine touches kept in 15 slots.
class GLView : public Ref {
public:
    GLView();
    ~GLView() override;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual void setIMEKeyboardType(int type) = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void setTextFieldRect(const Rect& rect) = 0;
    virtual bool windowShouldClose();
    virtual void pollInputEvents();
    virtual void pollEvents();
    virtual const Size& getFrameSize() const;
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float zoomFactor);
    virtual float getFrameZoomFactor() const;
    virtual int getRetinaFactor() const;
    virtual bool setContentScaleFactor(float scaleFactor);
    virtual float getContentScaleFactor() const;
    virtual bool isRetinaDisplay() const;
    virtual RenderView* getEAGLView() const;
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const Size& getDesignResolutionSize() const;
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect() const;
    virtual void setViewName(const std::string& viewName);
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    static void setGLContextAttrs(GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();
    static GLContextAttrs _glContextAttrs;

    const std::string& getViewName() const { return _viewName; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }
    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    std::vector<Touch*> getAllTouches() const;

    // Frees every touch slot (releasing their touches). The slots are shared by
    // all views; tests and a new platform session start from a clean table.
    static void resetTouchSlots();
    // Number of slots in use.
    static int getTouchSlotsInUse();

protected:
    void updateDesignResolutionSize();

    enum class TouchPhase { Ended, Cancelled };
    void handleTouchesOfEndOrCancel(TouchPhase phase, int num, intptr_t ids[], float xs[],
                                    float ys[]);

    Size _screenSize;  // the frame size in pixels
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
};

} // namespace kiln
