#pragma once

#include <memory>
#include <string>

#include "director/GLView.h"

namespace kiln {

class RenderView;

// The GL view over a platform render view (headless EGL surface or SDL window):
// presents frames through it and forwards keyboard requests to it.
class GLViewImpl : public GLView {
public:
    // The creation path the platform start-up uses: wraps a view the platform
    // session owns (not retained here).
    static GLViewImpl* createWithEAGLView(RenderView* eaglView);
    // These create a headless render view of their own, owned by the GL view.
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* createWithRect(const std::string& viewName, Rect rect,
                                      float frameZoomFactor = 1.0f);
    static GLViewImpl* createWithFullScreen(const std::string& viewName);

    // Translates the GL context attributes into the formats new render views use.
    static void convertAttrs();
    // "RGB565" or "RGBA8".
    static std::string _pixelFormat;
    // A GL depth format; GL_DEPTH_COMPONENT16 until convertAttrs changes it.
    static unsigned int _depthFormat;

    ~GLViewImpl() override;

    bool initWithEAGLView(RenderView* eaglView);
    bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor);
    bool initWithFullScreen(const std::string& viewName);

    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    void setIMEKeyboardType(int type) override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void setTextFieldRect(const Rect& rect) override;
    bool windowShouldClose() override;
    void pollEvents() override;
    bool setContentScaleFactor(float scaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override;
    RenderView* getEAGLView() const override { return _eaglview; }

protected:
    GLViewImpl() = default;

    RenderView* _eaglview = nullptr;
    std::unique_ptr<RenderView> _ownedView;
};

} // namespace kiln
