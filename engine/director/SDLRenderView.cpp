#include "director/SDLRenderView.h"

#include <SDL.h>

#include <cstring>

#include "core/Log.h"
#include "director/KeyboardTextField.h"

namespace kiln {

namespace {

// Touch id of the mouse pointer; fingers use their SDL id plus 1.
constexpr intptr_t kMouseTouchId = 0;

} // namespace

SDLRenderView::SDLRenderView(const Config& config) : RenderView(config) {}

SDLRenderView::~SDLRenderView() {
    if (_context) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    }
    if (_window) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
    }
    if (_sdlInited) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool SDLRenderView::initWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("SDL: cannot open a display: %s", SDL_GetError());
        return false;
    }
    _sdlInited = true;
    // Drivers that draw nowhere are no window; the caller falls back to headless.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 ||
        std::strcmp(driver, "evdev") == 0) {
        log("SDL: no display (video driver %s)", driver ? driver : "none");
        return false;
    }
    log("SDL: video driver %s", driver);

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    bool rgb565 = _pixelFormat == "RGB565";
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, rgb565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, rgb565 ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, rgb565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, rgb565 ? 0 : 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE,
                        _depthFormat == kDepthNone ? 0 : (_depthFormat == kDepth16 ? 16 : 24));
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, _depthFormat == kDepth24Stencil8 ? 8 : 0);

    SDL_Window* window = SDL_CreateWindow(
        "Tarn", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(getWidth()),
        static_cast<int>(getHeight()), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) {
        log("SDL: cannot create a window: %s", SDL_GetError());
        return false;
    }
    _window = window;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        log("OpenGL ES 2.O is required.");
        log("SDL: %s", SDL_GetError());
        return false;
    }
    _context = context;
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0);
    resizeFromLayer();
    return true;
}

bool SDLRenderView::makeCurrent() {
    return _window && SDL_GL_MakeCurrent(static_cast<SDL_Window*>(_window),
                                         static_cast<SDL_GLContext>(_context)) == 0;
}

bool SDLRenderView::present() {
    if (!_window) {
        return false;
    }
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(_window));
    return true;
}

void SDLRenderView::resizeFromLayer() {
    if (!_window) {
        return;
    }
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &w, &h);
    _surfaceSize = Size(static_cast<float>(w), static_cast<float>(h));
}

void SDLRenderView::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            _shouldClose = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                setNeedsLayout();
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                notifyLifecycle(LifecycleEvent::ResignActive);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                notifyLifecycle(LifecycleEvent::BecomeActive);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                notifyLifecycle(LifecycleEvent::EnterBackground);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                notifyLifecycle(LifecycleEvent::EnterForeground);
                break;
            default:
                break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                _mouseDown = true;
                touchesBegan({{kMouseTouchId, static_cast<float>(event.button.x),
                               static_cast<float>(event.button.y)}});
            }
            break;
        case SDL_MOUSEMOTION:
            if (_mouseDown && event.motion.which != SDL_TOUCH_MOUSEID) {
                touchesMoved({{kMouseTouchId, static_cast<float>(event.motion.x),
                               static_cast<float>(event.motion.y)}});
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (_mouseDown && event.button.button == SDL_BUTTON_LEFT &&
                event.button.which != SDL_TOUCH_MOUSEID) {
                _mouseDown = false;
                touchesEnded({{kMouseTouchId, static_cast<float>(event.button.x),
                               static_cast<float>(event.button.y)}});
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            TouchPoint point{static_cast<intptr_t>(event.tfinger.fingerId) + 1,
                             event.tfinger.x * _frame.size.width,
                             event.tfinger.y * _frame.size.height};
            if (event.type == SDL_FINGERDOWN) {
                touchesBegan({point});
            } else if (event.type == SDL_FINGERMOTION) {
                touchesMoved({point});
            } else {
                touchesEnded({point});
            }
            break;
        }
        case SDL_TEXTINPUT:
            if (getTextView()->isFirstResponder()) {
                getTextView()->typeText(event.text.text);
            }
            break;
        case SDL_KEYDOWN:
            if (getTextView()->isFirstResponder()) {
                if (event.key.keysym.sym == SDLK_RETURN) {
                    getTextView()->pressReturn();
                } else if (event.key.keysym.sym == SDLK_BACKSPACE) {
                    getTextView()->deleteBackward();
                }
            }
            break;
        default:
            break;
        }
    }
}

std::unique_ptr<RenderView> RenderView::createWindow(const Config& config) {
    std::unique_ptr<SDLRenderView> view(new SDLRenderView(config));
    if (!view->initWindow()) {
        return nullptr;
    }
    return view;
}

} // namespace kiln
