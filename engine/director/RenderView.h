#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EventKeyboard.h"
#include "core/EventMouse.h"
#include "core/Geometry.h"
#include "core/math/Vec2.h"

namespace kiln {

class KeyboardTextField;

// The platform surface the engine draws on (the role of the iOS EAGL view): a
// GL ES 2.0 render target with a size in pixels, presentation, touch
// notifications with stable ids, and the keyboard with its hidden text field.
// Back ends: headless (EGL surfaceless pbuffer) and an SDL2 window.
class RenderView {
public:
    // One touch of a platform notification: a stable id while the finger is
    // down and the position in this view's points (origin top-left).
    struct TouchPoint {
        intptr_t id;
        float x;
        float y;
    };

    enum class KeyboardNotification { WillShow, DidShow, WillHide, DidHide };
    // Life-cycle notifications the platform sends about the application.
    enum class LifecycleEvent { ResignActive, BecomeActive, EnterBackground, EnterForeground,
                                LowMemory };
    using LifecycleHandler = void (*)(LifecycleEvent event, void* userData);
    // Keyboard frames in this view's points, origin top-left.
    struct KeyboardInfo {
        Rect begin;
        Rect end;
        float duration = 0.25f;
    };

    // Surface formats.
    static constexpr unsigned int kDepthNone = 0;
    static constexpr unsigned int kDepth16 = 0x81A5;
    static constexpr unsigned int kDepth24Stencil8 = 0x88F0;

    struct Config {
        // Frame in points; the surface is frame size x content scale pixels.
        Rect frame{0, 0, 960, 640};
        float contentScaleFactor = 1.0f;
        std::string pixelFormat = "RGBA8";
        unsigned int depthFormat = kDepth24Stencil8;
        bool preserveBackbuffer = false;
        std::string title = "Tarn";
    };

    // Null (with a log line) when the GL ES 2.0 surface cannot be made.
    static std::unique_ptr<RenderView> createHeadless(const Config& config);
    static std::unique_ptr<RenderView> createWindow(const Config& config);
    // A view with no GL surface at all (tests of view logic; swap does nothing).
    static std::unique_ptr<RenderView> createNull(const Config& config);

    virtual ~RenderView();

    // --- surface ---
    virtual bool makeCurrent() = 0;
    // Presents the frame; failures are ignored by callers.
    virtual bool present() = 0;
    // Pumps platform events (window back end); the headless view has none.
    virtual void pollEvents() {}
    virtual bool shouldClose() const { return false; }
    // Re-reads the backing size from the platform surface.
    virtual void resizeFromLayer() {}
    virtual bool hasGLContext() const { return true; }
    // Whether a player sees this view and uses a keyboard and mouse on it (the
    // window back end); what would ask them is drawn over the game then.
    virtual bool isWindow() const { return false; }

    void swapBuffers() { present(); }
    // Lays the view out again at the next pollEvents (resizes the surface and
    // draws one frame with the director).
    void setNeedsLayout() { _needsLayout = true; }
    void layoutSubviews();
    bool needsLayout() const { return _needsLayout; }

    const Rect& getFrame() const { return _frame; }
    void setFrame(const Rect& frame) { _frame = frame; }
    Rect getBounds() const { return Rect(0, 0, _bounds.width, _bounds.height); }
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float factor) { _contentScaleFactor = factor; }
    // Bounds size truncated, times the content scale, truncated: pixels.
    int getWidth() const;
    int getHeight() const;
    const Size& getSurfaceSize() const { return _surfaceSize; }
    const std::string& getPixelFormat() const { return _pixelFormat; }
    unsigned int getDepthFormat() const { return _depthFormat; }
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    // Who hears about focus, minimising and memory pressure (the window back end
    // sends these; tests call notifyLifecycle).
    void setLifecycleHandler(LifecycleHandler handler, void* userData) {
        _lifecycleHandler = handler;
        _lifecycleUserData = userData;
    }
    void notifyLifecycle(LifecycleEvent event) {
        if (_lifecycleHandler) {
            _lifecycleHandler(event, _lifecycleUserData);
        }
    }

    // Taken out of the view hierarchy (the GL view ended).
    void removeFromSuperview() { _inHierarchy = false; }
    bool isInHierarchy() const { return _inHierarchy; }

    // --- touches (platform notifications, at most 10 touches each) ---
    void touchesBegan(const std::vector<TouchPoint>& touches);
    void touchesMoved(const std::vector<TouchPoint>& touches);
    void touchesEnded(const std::vector<TouchPoint>& touches);
    void touchesCancelled(const std::vector<TouchPoint>& touches);

    // --- a desktop keyboard and mouse (the window back end sends these) ---
    // The keys that edit the text of the field taking the keyboard's input.
    enum class EditKey { Backspace, Return, Escape };
    // True while a field takes typed text (an edit box's field that is first
    // responder, or the keyboard's text field while open) and no overlay is up.
    bool isTakingText() const;
    // Committed text (one or more characters) goes to that field.
    bool typeKeys(const std::string& text);
    // An input method's composition in progress (empty when it ends): shown
    // by an edit box's field, kept as marked text otherwise.
    void composeKeys(const std::string& text);
    // Backspace deletes, return ends the edit as the keyboard's return key
    // does, escape ends it without return. False when no field takes text.
    bool pressEditKey(EditKey key);
    // Where the field taking text lies (points, origin top-left), for an input
    // method to place its candidates; zero when no field takes text.
    Rect getTextInputRect() const;
    // A key press or release for the keyboard listeners.
    void dispatchKey(EventKeyboard::KeyCode code, bool pressed);
    // A mouse action at a point of this view (points, origin top-left) for the
    // mouse listeners; button 0 is the primary one, -1 none.
    void dispatchMouse(EventMouse::MouseEventType type, int button, float x, float y,
                       float scrollX = 0, float scrollY = 0);

    // --- keyboard ---
    KeyboardTextField* getTextView() const { return _textView.get(); }
    void setKeyBoardShowState(bool show);
    void setIMEKeyboardType(int type);
    void setTextFieldRect(float x, float y, float width, float height);
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void doAnimationWhenAnotherEditBeClicked();
    void handleTouchesAfterKeyboardShow();
    bool isKeyboardShown() const { return _isKeyboardShown; }
    const Rect& getCaretRect() const { return _caretRect; }
    const Rect& getOriginalRect() const { return _originalRect; }

    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();

    // Text-input protocol.
    bool hasText() const { return false; }
    void insertText(const std::string& text);
    void deleteBackward();
    void setMarkedText(const std::string& text);
    void unmarkText();
    bool hasMarkedText() const { return _hasMarkedText; }

    // Text-field delegate and editing-changed action.
    void textFieldChanged(KeyboardTextField* field);
    bool textFieldShouldChange(KeyboardTextField* field, const std::string& replacement);

    // The platform posts these (in order of observer registration).
    void postKeyboardNotification(KeyboardNotification kind, const KeyboardInfo& info);
    // The keyboard's frame when shown (points, origin top-left): the lower 216
    // points of the view, the height of a phone keyboard.
    KeyboardInfo keyboardShowInfo() const;
    KeyboardInfo keyboardHideInfo() const;

protected:
    explicit RenderView(const Config& config);

    void onUIKeyboardNotification(KeyboardNotification kind, const KeyboardInfo& info);
    void onUIKeyboardWillShowNotify();
    void onUIKeyboardWillHideNotify();
    void dispatchTouches(int phase, const std::vector<TouchPoint>& touches);
    void dispatchTouchesToGLView(int phase, const std::vector<TouchPoint>& touches);

    Rect _frame;
    Size _bounds;
    float _contentScaleFactor = 1.0f;
    std::string _pixelFormat;
    unsigned int _depthFormat = 0;
    bool _preserveBackbuffer = false;
    Size _surfaceSize;
    bool _needsLayout = false;
    bool _inHierarchy = true;
    LifecycleHandler _lifecycleHandler = nullptr;
    void* _lifecycleUserData = nullptr;

    std::unique_ptr<KeyboardTextField> _textView;
    bool _isUseUITextField = true;
    bool _hasMarkedText = false;
    std::string _markedText;
    Rect _caretRect;
    Rect _originalRect;
    bool _hasKeyboardShowNotification = false;
    KeyboardInfo _keyboardShowNotification;
    bool _isKeyboardShown = false;
    bool _isKeyboardState = false;
};

} // namespace kiln
