#pragma once

#include "director/RenderView.h"

namespace kiln {

// The window back end: an SDL2 window with an OpenGL ES 2.0 context. Mouse
// buttons and fingers become touches, text input goes to the keyboard field.
class SDLRenderView : public RenderView {
public:
    explicit SDLRenderView(const Config& config);
    ~SDLRenderView() override;

    bool initWindow();

    bool makeCurrent() override;
    bool present() override;
    void pollEvents() override;
    bool shouldClose() const override { return _shouldClose; }
    void resizeFromLayer() override;

private:
    void* _window = nullptr;
    void* _context = nullptr;
    bool _shouldClose = false;
    bool _mouseDown = false;
    bool _sdlInited = false;
};

} // namespace kiln
