#pragma once

#include <vector>

#include "core/Geometry.h"

namespace kiln {

class NativeViewLayer;
class RenderView;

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

    // The platform surface the views lie on (the director's GL view's), or null.
    RenderView* getRenderView() const;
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
    bool _refusingViews = false;
};

} // namespace kiln
