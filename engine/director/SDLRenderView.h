#pragma once

#include <set>

#include "director/RenderView.h"

namespace kiln {

// The window back end: an SDL2 window with an OpenGL ES 2.0 context. Fingers
// and the primary mouse button become touches; the mouse also reaches the mouse
// listeners; typed text and the editing keys go to the field that takes text,
// other keys to the keyboard listeners.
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
    bool isWindow() const override { return _window != nullptr; }

private:
    void onKey(int sym, bool down, bool repeat);

    void* _window = nullptr;
    void* _context = nullptr;
    bool _shouldClose = false;
    bool _mouseDown = false;
    uint32_t _mouseButtons = 0;
    float _mouseX = 0;
    float _mouseY = 0;
    bool _composing = false;
    Rect _textInputRect;
    // Keys whose press reached the listeners, so that their release does too.
    std::set<int> _keysDown;
    bool _sdlInited = false;
};

} // namespace kiln
