/*
 * Provides one process-wide NativeViewHost whose every query looks up the director's GL view, or
 * that view's render surface, at call time instead of caching it. When there is no director, no GL
 * view or no surface, each getter returns a neutral value: scales of 1, zero sizes and rects, zero
 * height and false flags, and the actions do nothing. Keyboard show and hide requests post the
 * same Will and Did pairs that the hidden keyboard field posts.
 */
#include "director/NativeViewHosting.h"

#include "director/Director.h"
#include "director/GLView.h"
#include "director/RenderView.h"
#include "platform/NativeView.h"

namespace kiln {

namespace {

// Null when there is no director or it has no GL view.
GLView* glView() {
    Director* director = Director::peekInstance();
    return director ? director->getOpenGLView() : nullptr;
}

// The surface is reached only through the GL view, so it is null whenever glView is.
RenderView* surface() {
    GLView* view = glView();
    return view ? view->getEAGLView() : nullptr;
}

class DirectorNativeViewHost final : public NativeViewHost {
public:
    bool hasGLView() const override { return glView() != nullptr; }
    float getScaleX() const override {
        GLView* view = glView();
        return view ? view->getScaleX() : 1.0f;
    }
    float getScaleY() const override {
        GLView* view = glView();
        return view ? view->getScaleY() : 1.0f;
    }
    Size getFrameSize() const override {
        GLView* view = glView();
        return view ? view->getFrameSize() : Size::ZERO;
    }
    Rect getViewPortRect() const override {
        GLView* view = glView();
        return view ? view->getViewPortRect() : Rect::ZERO;
    }
    float getViewContentScaleFactor() const override {
        GLView* view = glView();
        return view ? view->getContentScaleFactor() : 1.0f;
    }
    Size getWinSize() const override {
        Director* director = Director::peekInstance();
        return director ? director->getWinSize() : Size::ZERO;
    }

    bool hasSurface() const override { return surface() != nullptr; }
    float getSurfaceContentScaleFactor() const override {
        RenderView* view = surface();
        return view ? view->getContentScaleFactor() : 1.0f;
    }
    float getSurfaceHeight() const override {
        RenderView* view = surface();
        return view ? static_cast<float>(view->getHeight()) : 0.0f;
    }
    void postKeyboardNotices(bool show) override {
        RenderView* view = surface();
        if (!view) {
            return;
        }
        using Kind = RenderView::KeyboardNotification;
        // The hide pair uses keyboardHideInfo, which is the show geometry with begin and end
        // swapped.
        if (show) {
            view->postKeyboardNotification(Kind::WillShow, view->keyboardShowInfo());
            view->postKeyboardNotification(Kind::DidShow, view->keyboardShowInfo());
        } else {
            view->postKeyboardNotification(Kind::WillHide, view->keyboardHideInfo());
            view->postKeyboardNotification(Kind::DidHide, view->keyboardHideInfo());
        }
    }
    bool isKeyboardShown() const override {
        RenderView* view = surface();
        return view && view->isKeyboardShown();
    }
    void doAnimationWhenKeyboardMove(float duration, float distance) override {
        if (RenderView* view = surface()) {
            view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
        }
    }
    void doAnimationWhenAnotherEditBeClicked() override {
        if (RenderView* view = surface()) {
            view->doAnimationWhenAnotherEditBeClicked();
        }
    }
};

} // namespace

NativeViewHost* directorNativeViewHost() {
    // A function-local static, built on the first call; every call returns the same object.
    static DirectorNativeViewHost host;
    return &host;
}

} // namespace kiln
