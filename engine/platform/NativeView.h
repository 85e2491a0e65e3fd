#pragma once

#include <vector>

#include "core/Geometry.h"

namespace kiln {

class NativeViewLayer;

// The GL view the native views lie over, and the platform surface under it,
// as the director gives them (the layer sits below the director, which
// installs its host at start-up).
class NativeViewHost {
public:
    // False while there is no director or it has no GL view.
    virtual bool hasGLView() const = 0;
    // The GL view's design-to-frame scales, frame size, viewport and content
    // scale factor (1, 1, zero sizes and 1 without a GL view).
    virtual float getScaleX() const = 0;
    virtual float getScaleY() const = 0;
    virtual Size getFrameSize() const = 0;
    virtual Rect getViewPortRect() const = 0;
    virtual float getViewContentScaleFactor() const = 0;
    // The director's design size (its window in points).
    virtual Size getWinSize() const = 0;

    // False while the GL view has no platform surface under it.
    virtual bool hasSurface() const = 0;
    // The surface's pixels per platform point and its height in pixels.
    virtual float getSurfaceContentScaleFactor() const = 0;
    virtual float getSurfaceHeight() const = 0;
    // The on-screen keyboard as the surface tracks it: posts its will/did
    // show (or hide) notices, tells whether it is up, and slides the view.
    virtual void postKeyboardNotices(bool show) = 0;
    virtual bool isKeyboardShown() const = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void doAnimationWhenAnotherEditBeClicked() = 0;

protected:
    virtual ~NativeViewHost() = default;
};

// A platform view laid over the GL surface (text field, movie view, web
// view). Frames are in the GL view's platform points, origin top-left.
// This is the in-house stand-in for the platform's view hierarchy: it keeps
// the state the engine sets and gives tests hooks for what a user or the
// platform would do.
class NativeView {
public:
    virtual ~NativeView();

    const Rect& getFrame() const { return _frame; }
    void setFrame(const Rect& frame);
    // How many times the frame was set (tests check that unchanged frames
    // are not set again).
    int getFrameChanges() const { return _frameChanges; }
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }
    bool hasSuperview() const { return _inLayer; }
    void removeFromSuperview();

protected:
    NativeView() = default;

private:
    friend class NativeViewLayer;
    Rect _frame;
    int _frameChanges = 0;
    bool _hidden = false;
    bool _inLayer = false;
};

// The views over the GL surface, bottom first, above the director's GL view.
class NativeViewLayer {
public:
    static NativeViewLayer* getInstance();

    // The GL view and platform surface the views lie on, or null when no
    // director installed one.
    NativeViewHost* getHost() const { return _host; }
    void setHost(NativeViewHost* host) { _host = host; }
    // The host when it has a platform surface (the director's GL view has one), or null.
    NativeViewHost* getSurface() const { return _host && _host->hasSurface() ? _host : nullptr; }
    // The host when the director has a GL view, or null.
    NativeViewHost* getGLView() const { return _host && _host->hasGLView() ? _host : nullptr; }
    // Adds the view on top; a view already in the layer moves to the top.
    void addSubview(NativeView* view);
    void removeSubview(NativeView* view);
    const std::vector<NativeView*>& getSubviews() const { return _subviews; }

    // Test hook: while set, native views cannot be made (as when the platform
    // refuses to create them).
    void setRefusingViews(bool refuse) { _refusingViews = refuse; }
    bool isRefusingViews() const { return _refusingViews; }

private:
    NativeViewLayer() = default;
    std::vector<NativeView*> _subviews;
    NativeViewHost* _host = nullptr;
    bool _refusingViews = false;
};

} // namespace kiln
