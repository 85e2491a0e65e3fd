/*
 * Drives the window back end on SDL2. createWindow builds the view and calls initWindow, which
 * opens SDL's video subsystem, turns away drivers that show nothing, asks for a GL ES 2.0 context
 * matching the configured colour and depth formats, and creates the window and context. Each
 * pollEvents call empties SDL's event queue. Window events become layout requests and lifecycle
 * notifications; the mouse goes to the mouse listeners, and its primary button also acts as a
 * touch; fingers become touches. Text and composition go to the text field, and keys pass through
 * onKey. The members _mouseButtons, _mouseDown, _mouseX/_mouseY, _composing and _keysDown carry
 * state from one event to the next.
 */
#include "director/SDLRenderView.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "core/Log.h"

namespace kiln {

namespace {

// Touch id of the mouse pointer; fingers use their SDL id plus 1.
constexpr intptr_t kMouseTouchId = 0;

using Key = EventKeyboard::KeyCode;

// Steps through the contiguous engine key codes: offset(KEY_A, 2) is the code two places after
// KEY_A.
Key offset(Key first, int by) { return static_cast<Key>(static_cast<int>(first) + by); }

// The engine's code of a key of the keyboard; KEY_NONE for keys it has none for.
Key keyCodeOf(SDL_Keycode sym) {
    // SDL's letter keycodes are contiguous, so 'c' maps to KEY_A plus 2.
    if (sym >= SDLK_a && sym <= SDLK_z) {
        return offset(Key::KEY_A, sym - SDLK_a);
    }
    if (sym >= SDLK_0 && sym <= SDLK_9) {
        return offset(Key::KEY_0, sym - SDLK_0);
    }
    // Keypad 1 to 9 map onto the top-row digits; keypad 0 is outside this range, so the switch
    // below handles it.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
        return offset(Key::KEY_0, 1 + sym - SDLK_KP_1);
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        return offset(Key::KEY_F1, sym - SDLK_F1);
    }
    // The other printable keys are their own ASCII character.
    if (sym > SDLK_SPACE && sym < SDLK_DELETE) {
        // Any keycode left in this range is cast directly, so its engine code must equal its ASCII
        // value.
        return static_cast<Key>(sym);
    }
    switch (sym) {
    case SDLK_KP_0: return Key::KEY_0;
    case SDLK_ESCAPE:
    // The escape key and the Android back key both map to the engine's back key.
    case SDLK_AC_BACK: return Key::KEY_BACK;
    case SDLK_BACKSPACE: return Key::KEY_BACKSPACE;
    case SDLK_TAB: return Key::KEY_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::KEY_RETURN;
    case SDLK_MENU:
    case SDLK_APPLICATION: return Key::KEY_MENU;
    case SDLK_SPACE: return Key::KEY_SPACE;
    case SDLK_DELETE: return Key::KEY_DELETE;
    case SDLK_INSERT: return Key::KEY_INSERT;
    case SDLK_HOME: return Key::KEY_HOME;
    case SDLK_END: return Key::KEY_END;
    case SDLK_PAGEUP: return Key::KEY_PG_UP;
    case SDLK_PAGEDOWN: return Key::KEY_PG_DOWN;
    case SDLK_LSHIFT: return Key::KEY_LEFT_SHIFT;
    case SDLK_RSHIFT: return Key::KEY_RIGHT_SHIFT;
    case SDLK_LCTRL: return Key::KEY_LEFT_CTRL;
    case SDLK_RCTRL: return Key::KEY_RIGHT_CTRL;
    case SDLK_LALT: return Key::KEY_LEFT_ALT;
    case SDLK_RALT: return Key::KEY_RIGHT_ALT;
    case SDLK_LGUI: return Key::KEY_LEFT_SUPER;
    case SDLK_RGUI: return Key::KEY_RIGHT_SUPER;
    case SDLK_CAPSLOCK: return Key::KEY_CAPS_LOCK;
    case SDLK_PAUSE: return Key::KEY_PAUSE;
    case SDLK_PRINTSCREEN: return Key::KEY_PRINT;
    case SDLK_SCROLLLOCK: return Key::KEY_SCROLL_LOCK;
    case SDLK_NUMLOCKCLEAR: return Key::KEY_NUM_LOCK;
    case SDLK_LEFT: return Key::KEY_DPAD_LEFT;
    case SDLK_RIGHT: return Key::KEY_DPAD_RIGHT;
    case SDLK_UP: return Key::KEY_DPAD_UP;
    case SDLK_DOWN: return Key::KEY_DPAD_DOWN;
    default: return Key::KEY_NONE;
    }
}

// SDL's buttons as the engine numbers them: primary 0, secondary 1, middle 2.
int mouseButton(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    // The remaining SDL buttons move down by one, so button 4 becomes 3. The cap at 31 keeps the
    // later shift of 1u within the 32-bit mask.
    default: return std::min(sdlButton - 1, 31);
    }
}

// The lowest button held, or -1.
int pressedButton(uint32_t buttons) {
    // Scans from bit 0 upward, so a mask of 0b110 (secondary and middle held) reports 1.
    for (int i = 0; i < 32; ++i) {
        if (buttons & (1u << i)) {
            return i;
        }
    }
    return -1;
}

} // namespace

// Key presses and releases from pollEvents arrive here. They are split between the text field's
// editing actions and the keyboard listeners.
void SDLRenderView::onKey(int sym, bool down, bool repeat) {
    // While a field takes text, the editing keys are its own, and the other
    // keys too (the on-screen keyboard of a phone sends listeners nothing).
    if (down && isTakingText()) {
        // An input method that composes handles its own editing keys.
        if (!_composing) {
            // Backspace has no repeat check, so holding it keeps deleting. Return and escape act
            // once per press.
            if (sym == SDLK_BACKSPACE) {
                pressEditKey(EditKey::Backspace);
            } else if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && !repeat) {
                pressEditKey(EditKey::Return);
            } else if (sym == SDLK_ESCAPE && !repeat) {
                pressEditKey(EditKey::Escape);
            }
        }
        // While text is being taken, every press stops here, so the listeners see no keys. A
        // release still falls through, but it is only dispatched if _keysDown holds a press.
        return;
    }
    const Key code = keyCodeOf(sym);
    // Auto-repeat presses never reach the listeners, so each listener sees a single press for a
    // held key.
    if (code == Key::KEY_NONE || repeat) {
        return;
    }
    // A release goes to the listeners only after its press did.
    if (down) {
        _keysDown.insert(static_cast<int>(code));
        dispatchKey(code, true);
    } else if (_keysDown.erase(static_cast<int>(code)) > 0) {
        dispatchKey(code, false);
    }
}

SDLRenderView::SDLRenderView(const Config& config) : RenderView(config) {}

// Tears down in reverse order of creation: context, then window, then the video subsystem. This
// also cleans up after an initWindow that failed partway.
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
    // Video is initialised as a subsystem and balanced by SDL_QuitSubSystem in the destructor, so
    // other SDL subsystems are left alone.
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
    // Any format other than "RGB565" gets 8 bits for each channel, including alpha.
    bool rgb565 = _pixelFormat == "RGB565";
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, rgb565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, rgb565 ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, rgb565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, rgb565 ? 0 : 8);
    // kDepth16 gives a 16-bit depth buffer. kDepth24Stencil8 and any other non-zero format give 24
    // bits of depth. Only kDepth24Stencil8 also asks for 8 stencil bits, in the next call.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE,
                        _depthFormat == kDepthNone ? 0 : (_depthFormat == kDepth16 ? 16 : 24));
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, _depthFormat == kDepth24Stencil8 ? 8 : 0);

    // The window is sized in pixels from getWidth and getHeight. A 960x640 frame at content scale
    // 1 gives a 960x640 window.
    SDL_Window* window = SDL_CreateWindow(
        "Tarn", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(getWidth()),
        static_cast<int>(getHeight()), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) {
        log("SDL: cannot create a window: %s", SDL_GetError());
        return false;
    }
    // The window is stored before the context is made, so the destructor can free it if context
    // creation fails.
    _window = window;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        log("OpenGL ES 2.O is required.");
        log("SDL: %s", SDL_GetError());
        return false;
    }
    _context = context;
    SDL_GL_MakeCurrent(window, context);
    // An interval of 0 means present does not wait for the display's vertical refresh.
    SDL_GL_SetSwapInterval(0);
    // Without this call SDL sends no SDL_TEXTINPUT or SDL_TEXTEDITING events, and typing would
    // reach no field.
    SDL_StartTextInput();
    // The drawable size is read back from SDL rather than computed, because on high-density
    // displays it can differ from the window size.
    resizeFromLayer();
    return true;
}

bool SDLRenderView::makeCurrent() {
    // Fails when there is no window or when SDL reports an error; SDL_GL_MakeCurrent returns 0 on
    // success.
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
    // The size reported is the GL drawable in pixels, not the window size in points.
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &w, &h);
    _surfaceSize = Size(static_cast<float>(w), static_cast<float>(h));
}

void SDLRenderView::pollEvents() {
    // An input method shows its candidates by the field that takes the text.
    const Rect field = getTextInputRect();
    // The rect is sent to SDL only when it changes. Each coordinate is truncated to an int, so a
    // field at x 10.7 is reported at 10.
    if (!field.equals(_textInputRect)) {
        _textInputRect = field;
        SDL_Rect rect{static_cast<int>(field.origin.x), static_cast<int>(field.origin.y),
                      static_cast<int>(field.size.width), static_cast<int>(field.size.height)};
        SDL_SetTextInputRect(&rect);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            _shouldClose = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // Only marks the view as needing layout. No resizing happens here.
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
        case SDL_MOUSEBUTTONUP: {
            // SDL also reports touches as mouse events carrying SDL_TOUCH_MOUSEID. Skipping them
            // stops one finger from producing a second touch.
            if (event.button.which == SDL_TOUCH_MOUSEID) {
                break;  // a finger, already seen as one
            }
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            const float x = static_cast<float>(event.button.x);
            const float y = static_cast<float>(event.button.y);
            const int button = mouseButton(event.button.button);
            if (down) {
                // The held-buttons mask is updated before dispatch, so later motion and wheel
                // events report the button correctly.
                _mouseButtons |= 1u << button;
            } else {
                _mouseButtons &= ~(1u << button);
            }
            dispatchMouse(down ? EventMouse::MouseEventType::MOUSE_DOWN
                               : EventMouse::MouseEventType::MOUSE_UP,
                          button, x, y);
            // The primary button is also a finger.
            if (event.button.button == SDL_BUTTON_LEFT) {
                if (down) {
                    _mouseDown = true;
                    touchesBegan({{kMouseTouchId, x, y}});
                } else if (_mouseDown) {
                    _mouseDown = false;
                    touchesEnded({{kMouseTouchId, x, y}});
                }
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) {
                break;
            }
            // The position is kept for the wheel case, which dispatches at the last known pointer
            // position.
            _mouseX = static_cast<float>(event.motion.x);
            _mouseY = static_cast<float>(event.motion.y);
            dispatchMouse(EventMouse::MouseEventType::MOUSE_MOVE, pressedButton(_mouseButtons),
                          _mouseX, _mouseY);
            if (_mouseDown) {
                touchesMoved({{kMouseTouchId, _mouseX, _mouseY}});
            }
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.which != SDL_TOUCH_MOUSEID) {
                // Scrolling towards the user is positive, as content moves up.
                const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? 1.0f : -1.0f;
                dispatchMouse(EventMouse::MouseEventType::MOUSE_SCROLL,
                              pressedButton(_mouseButtons), _mouseX, _mouseY,
                              -sign * static_cast<float>(event.wheel.x),
                              sign * static_cast<float>(event.wheel.y));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions normalised to 0..1, so they are scaled by the frame in
            // points: x 0.5 on a 960-point frame is 480. The id is shifted by one so that SDL
            // finger 0 does not collide with the mouse's touch id 0.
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
            // Committed UTF-8 text; typeKeys drops it when no field is taking text.
            typeKeys(event.text.text);
            break;
        case SDL_TEXTEDITING:
            // An empty composition ends input-method editing, which lets onKey handle backspace,
            // return and escape again.
            _composing = event.edit.text[0] != '\0';
            composeKeys(event.edit.text);
            break;
        case SDL_KEYDOWN:
            onKey(event.key.keysym.sym, true, event.key.repeat != 0);
            break;
        case SDL_KEYUP:
            onKey(event.key.keysym.sym, false, false);
            break;
        default:
            break;
        }
    }
}

std::unique_ptr<RenderView> RenderView::createWindow(const Config& config) {
    std::unique_ptr<SDLRenderView> view(new SDLRenderView(config));
    // On failure the unique_ptr destroys the view, and its destructor releases whatever initWindow
    // had already created.
    if (!view->initWindow()) {
        return nullptr;
    }
    return view;
}

} // namespace kiln
