/*
 * Holds the view logic shared by the render back ends: sizing between points and surface pixels,
 * forwarding touches to the director's GL view, and bridging the keyboard and text input to the
 * IME dispatcher. Touches are scaled into pixels and handed to the GL view per phase, after a
 * touch-begin has had the chance to close an open keyboard. Text flows from the hidden
 * KeyboardTextField through textFieldShouldChange into the dispatcher, and the field then mirrors
 * the receiver's content. Keyboard notifications update the shown-state flags, remember the last
 * show notification and pass flipped, scaled rectangles to the dispatcher.
 */
#include "director/RenderView.h"

#include <algorithm>
#include <cmath>

#include "core/IMEDelegate.h"
#include "core/IMEDispatcher.h"
#include "director/Director.h"
#include "director/GLView.h"
#include "director/KeyboardTextField.h"
#include "platform/NativeTextField.h"

namespace kiln {

namespace {

// The most touches one platform notification carries.
constexpr int kMaxTouchesPerNotification = 10;
// Height of the stand-in keyboard, in points.
constexpr float kKeyboardHeight = 216.0f;
// The platform's small system font size, used for the caret rectangle.
constexpr float kSmallSystemFontSize = 12.0f;

GLView* directorView() {
    Director* director = Director::peekInstance();
    return director ? director->getOpenGLView() : nullptr;
}

} // namespace

RenderView::RenderView(const Config& config)
    : _frame(config.frame),
      _bounds(config.frame.size),
      _contentScaleFactor(config.contentScaleFactor),
      _pixelFormat(config.pixelFormat),
      _depthFormat(config.depthFormat),
      _preserveBackbuffer(config.preserveBackbuffer),
      _textView(new KeyboardTextField(this)) {
    // _surfaceSize starts as the frame size times the content scale, and _originalRect keeps the
    // frame so keyboard moves are always offset from it.
    _surfaceSize = Size(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    _originalRect = _frame;
}

RenderView::~RenderView() = default;

int RenderView::getWidth() const {
    // Points are truncated before scaling and the product is truncated again: 320.7 points at
    // scale 2.5 gives 320 * 2.5 = 800.
    return static_cast<int>(static_cast<int>(_bounds.width) * _contentScaleFactor);
}

int RenderView::getHeight() const {
    return static_cast<int>(static_cast<int>(_bounds.height) * _contentScaleFactor);
}

// Maps a point by its fraction of the bounds: with bounds 320x480 at origin 0 and a 640x960
// surface, (160, 240) maps to (320, 480).
Vec2 RenderView::convertPointFromViewToSurface(const Vec2& point) const {
    Rect bounds = getBounds();
    return Vec2((point.x - bounds.origin.x) / bounds.size.width * _surfaceSize.width,
                (point.y - bounds.origin.y) / bounds.size.height * _surfaceSize.height);
}

Rect RenderView::convertRectFromViewToSurface(const Rect& rect) const {
    Rect bounds = getBounds();
    Vec2 origin = convertPointFromViewToSurface(rect.origin);
    return Rect(origin.x, origin.y, rect.size.width * _surfaceSize.width / bounds.size.width,
                rect.size.height * _surfaceSize.height / bounds.size.height);
}

void RenderView::layoutSubviews() {
    _needsLayout = false;
    resizeFromLayer();
    // Refreshed after resizeFromLayer because the pixel width and height may have changed; the
    // immediate draw happens only when this view is the one the director's GL view presents.
    _surfaceSize = Size(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    // One frame at once, outside the driver's rhythm.
    Director* director = Director::peekInstance();
    if (director && director->getOpenGLView() && director->getOpenGLView()->getEAGLView() == this) {
        director->drawScene();
    }
}

// --- touches ---

void RenderView::dispatchTouches(int phase, const std::vector<TouchPoint>& touches) {
    // Captured before the begin is handled, because handleTouchesAfterKeyboardShow may resign the
    // field and this must record the state before that.
    const bool keyboardWasOpen = phase == 0 && _isKeyboardShown && _textView->isFirstResponder();
    if (phase == 0 && _isKeyboardShown) {
        handleTouchesAfterKeyboardShow();
    }
    dispatchTouchesToGLView(phase, touches);
    // The touch closed the keyboard and nobody took it again: its receiver
    // lets go too, even when the touch never reached it (another widget took
    // it), so that it reports detaching and a later tap attaches it afresh.
    if (keyboardWasOpen && !_textView->isFirstResponder()) {
        if (IMEDelegate* receiver = IMEDispatcher::sharedDispatcher()->getAttachedDelegate()) {
            receiver->detachWithIME();
        }
    }
}

void RenderView::dispatchTouchesToGLView(int phase, const std::vector<TouchPoint>& touches) {
    // At most kMaxTouchesPerNotification touches are forwarded and any extra ones are dropped;
    // coordinates go from points to pixels by the content scale.
    intptr_t ids[kMaxTouchesPerNotification] = {};
    float xs[kMaxTouchesPerNotification] = {};
    float ys[kMaxTouchesPerNotification] = {};
    int count = 0;
    for (const TouchPoint& touch : touches) {
        if (count == kMaxTouchesPerNotification) {
            break;
        }
        ids[count] = touch.id;
        xs[count] = touch.x * _contentScaleFactor;
        ys[count] = touch.y * _contentScaleFactor;
        ++count;
    }
    GLView* view = directorView();
    if (!view) {
        return;
    }
    // Phase 0 begins, 1 moves and 2 ends; any other value is treated as cancel, which
    // touchesCancelled passes as 3.
    switch (phase) {
    case 0:
        view->handleTouchesBegin(count, ids, xs, ys);
        break;
    case 1:
        view->handleTouchesMove(count, ids, xs, ys);
        break;
    case 2:
        view->handleTouchesEnd(count, ids, xs, ys);
        break;
    default:
        view->handleTouchesCancel(count, ids, xs, ys);
        break;
    }
}

void RenderView::touchesBegan(const std::vector<TouchPoint>& touches) {
    dispatchTouches(0, touches);
}

void RenderView::touchesMoved(const std::vector<TouchPoint>& touches) {
    dispatchTouches(1, touches);
}

void RenderView::touchesEnded(const std::vector<TouchPoint>& touches) {
    dispatchTouches(2, touches);
}

void RenderView::touchesCancelled(const std::vector<TouchPoint>& touches) {
    dispatchTouches(3, touches);
}

// --- keyboard ---

void RenderView::setKeyBoardShowState(bool show) {
    // _isUseUITextField is what canBecomeFirstResponder answers from: showing the keyboard through
    // this view clears it, hiding sets it.
    if (show) {
        _isUseUITextField = false;
        _textView->setInView(true);
        _textView->becomeFirstResponder();
    } else {
        _isUseUITextField = true;
        _textView->resignFirstResponder();
    }
}

void RenderView::setIMEKeyboardType(int type) {
    // Only 1 and 0 change secure entry; any other type keeps the current setting.
    if (type == 1) {
        _textView->setSecureTextEntry(true);
    } else if (type == 0) {
        _textView->setSecureTextEntry(false);
    }
}

void RenderView::setTextFieldRect(float x, float y, float width, float height) {
    GLView* view = directorView();
    float scaleX = view ? view->getScaleX() : 1.0f;
    float scaleY = view ? view->getScaleY() : 1.0f;
    Size frameSize = view ? view->getFrameSize() : _surfaceSize;
    Rect screen = getBounds();
    // Converts GL-view frame coordinates into view points and flips y so the rectangle's top is
    // measured from the top of the view. A height over 100 becomes 36 before scaling, and the font
    // is 4 below the scaled height but at most 20: a height of 30 at sy 1 gives font 20, a height
    // of 20 gives 16.
    float sx = static_cast<float>(screen.size.width * scaleX / frameSize.width);
    float sy = static_cast<float>(screen.size.height * scaleY / frameSize.height);
    float h = (height > 100 ? 36 : height) * sy;
    _textView->setFontSize(std::min(h - 4, 20.0f));
    _textView->setFrame(Rect(x * sx, screen.size.height - (y + height) * sy, width * sx, h));
}

void RenderView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    GLView* view = directorView();
    float scaleY = view ? view->getScaleY() : 1.0f;
    // Negative distances count as zero; the distance is scaled by the GL view's y scale and
    // divided by the content scale, so 100 at scaleY 1 and content scale 2 moves the frame up 50
    // points. Starting from _originalRect keeps repeated calls from adding up.
    float d = static_cast<float>(std::max(distance, 0.0f) * scaleY / _contentScaleFactor);
    // Orientation is always portrait here; the move is applied at once.
    Rect frame = _originalRect;
    frame.origin.y -= d;
    _frame = frame;
}

void RenderView::doAnimationWhenAnotherEditBeClicked() {
    // Replays the last WillShow geometry so the dispatcher sees the keyboard again for the newly
    // tapped edit box.
    if (_hasKeyboardShowNotification) {
        postKeyboardNotification(KeyboardNotification::WillShow, _keyboardShowNotification);
    }
}

void RenderView::handleTouchesAfterKeyboardShow() {
    // The hidden field is resigned when it holds focus and is in the view; otherwise a native
    // field's focus ends, but only if it still has a superview.
    if (_textView->isInView() && _textView->isFirstResponder()) {
        _textView->resignFirstResponder();
        return;
    }
    // An edit box's field over the view holds the keyboard: a touch elsewhere
    // ends its editing, so that focus moving to another field is clean.
    if (NativeTextField* field = NativeTextField::currentFirstResponder()) {
        if (field->hasSuperview()) {
            field->resignFirstResponder();
        }
    }
}

bool RenderView::canBecomeFirstResponder() {
    // Pending marked text is dropped so a later unmarkText cannot insert it.
    _hasMarkedText = false;
    _markedText.clear();
    return !_isUseUITextField;
}

bool RenderView::becomeFirstResponder() {
    return _textView->becomeFirstResponder();
}

bool RenderView::resignFirstResponder() {
    return _textView->resignFirstResponder();
}

void RenderView::insertText(const std::string& text) {
    if (text.empty()) {
        return;
    }
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
}

void RenderView::deleteBackward() {
    _hasMarkedText = false;
    _markedText.clear();
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void RenderView::setMarkedText(const std::string& text) {
    _markedText = text;
    _hasMarkedText = true;
}

// Commits the marked text to the receiver as an ordinary insert; with no marked text it does
// nothing.
void RenderView::unmarkText() {
    if (!_hasMarkedText) {
        return;
    }
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(_markedText.c_str(), _markedText.size());
    _markedText.clear();
    _hasMarkedText = false;
}

void RenderView::textFieldChanged(KeyboardTextField* field) {
    // The field shows what the receiver now holds.
    field->setText(IMEDispatcher::sharedDispatcher()->getContentText());
}

bool RenderView::textFieldShouldChange(KeyboardTextField*, const std::string& replacement) {
    // Every edit reaches the receiver as it is made, so that a text field
    // shows each letter as it is typed.
    _hasMarkedText = false;
    _markedText.clear();
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    // An empty replacement stands for backspace.
    if (replacement.empty()) {
        dispatcher->dispatchDeleteBackward();
        return true;
    }
    if (replacement == "\n") {
        // The receiver decides what return does (a text field detaches and
        // closes the keyboard); with nobody to tell, the keyboard just closes.
        if (dispatcher->isAnyDelegateAttachedWithIME()) {
            insertText(replacement);
        } else {
            resignFirstResponder();
        }
        // Returning false keeps the line feed out of the field's text and makes typeText skip
        // textFieldChanged.
        return false;
    }
    insertText(replacement);
    return true;
}

RenderView::KeyboardInfo RenderView::keyboardShowInfo() const {
    KeyboardInfo info;
    // The keyboard slides from just below the frame up to its bottom edge: with a 480-high frame,
    // begin y is 480 and end y is 480 - 216 = 264.
    info.begin = Rect(0, _frame.size.height, _frame.size.width, kKeyboardHeight);
    info.end = Rect(0, _frame.size.height - kKeyboardHeight, _frame.size.width, kKeyboardHeight);
    return info;
}

RenderView::KeyboardInfo RenderView::keyboardHideInfo() const {
    KeyboardInfo info = keyboardShowInfo();
    std::swap(info.begin, info.end);
    return info;
}

void RenderView::postKeyboardNotification(KeyboardNotification kind, const KeyboardInfo& info) {
    // Observers run in the order they were registered.
    switch (kind) {
    case KeyboardNotification::WillShow:
        onUIKeyboardNotification(kind, info);
        onUIKeyboardWillShowNotify();
        break;
    // On hide, the flags and field text are reset before observers hear WillHide; on show,
    // observers hear WillShow before the flags are set.
    case KeyboardNotification::WillHide:
        onUIKeyboardWillHideNotify();
        onUIKeyboardNotification(kind, info);
        break;
    default:
        onUIKeyboardNotification(kind, info);
        break;
    }
}

void RenderView::onUIKeyboardWillShowNotify() {
    // _isKeyboardState limits this setup to once per show, however many WillShow notifications
    // arrive.
    if (_isKeyboardState) {
        return;
    }
    // The field shows the receiver's text; the receiver keeps it, so that no
    // focus move between fields can lose it.
    _textView->setText(IMEDispatcher::sharedDispatcher()->getContentText());
    _isKeyboardState = true;
    _isKeyboardShown = true;
}

void RenderView::onUIKeyboardWillHideNotify() {
    if (!_isKeyboardState) {
        return;
    }
    _textView->setText("");
    _textView->setInView(false);
    _isKeyboardState = false;
    _isKeyboardShown = false;
}

void RenderView::onUIKeyboardNotification(KeyboardNotification kind, const KeyboardInfo& info) {
    Rect begin = info.begin;
    Rect end = info.end;
    Size viewSize = _frame.size;

    // Portrait: flip into GL orientation (y upwards).
    begin.origin.y = viewSize.height - begin.origin.y - begin.size.height;
    end.origin.y = viewSize.height - end.origin.y - end.size.height;

    auto scale = [](Rect& r, float sx, float sy) {
        r.origin.x *= sx;
        r.origin.y *= sy;
        r.size.width *= sx;
        r.size.height *= sy;
    };
    scale(begin, _contentScaleFactor, _contentScaleFactor);
    scale(end, _contentScaleFactor, _contentScaleFactor);

    GLView* view = directorView();
    if (view) {
        float offestY = view->getViewPortRect().origin.y;
        // A negative viewport y is folded in: begin moves down by it and both heights grow by its
        // size, and the rectangles are then divided by the GL view's scales.
        if (offestY < 0.0f) {
            begin.origin.y += offestY;
            begin.size.height -= offestY;
            end.size.height -= offestY;
        }
        scale(begin, 1.0f / view->getScaleX(), 1.0f / view->getScaleY());
        scale(end, 1.0f / view->getScaleX(), 1.0f / view->getScaleY());
    }

    IMEKeyboardNotificationInfo notiInfo;
    notiInfo.begin = begin;
    notiInfo.end = end;
    notiInfo.duration = info.duration;

    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    switch (kind) {
    case KeyboardNotification::WillShow:
        // The raw, unconverted info is kept for doAnimationWhenAnotherEditBeClicked to replay.
        _keyboardShowNotification = info;
        _hasKeyboardShowNotification = true;
        dispatcher->dispatchKeyboardWillShow(notiInfo);
        break;
    case KeyboardNotification::DidShow:
        dispatcher->dispatchKeyboardDidShow(notiInfo);
        // The caret sits one small-font height above the keyboard's top, measured from the top of
        // the view, with zero height: with the flipped end at y 0, height 216, a view 480 high and
        // scale 1, its y is 480 - (0 + 216 + 12) = 252.
        _caretRect = end;
        _caretRect.origin.y = viewSize.height - (_caretRect.origin.y + _caretRect.size.height +
                                                 kSmallSystemFontSize);
        _caretRect.size.height = 0;
        _isKeyboardShown = true;
        break;
    case KeyboardNotification::WillHide:
        dispatcher->dispatchKeyboardWillHide(notiInfo);
        break;
    case KeyboardNotification::DidHide:
        // Hiding clears the caret rectangle.
        _caretRect = Rect::ZERO;
        dispatcher->dispatchKeyboardDidHide(notiInfo);
        _isKeyboardShown = false;
        break;
    }
}

} // namespace kiln

namespace kiln {

namespace {

// A view without a GL surface, for code paths that need only the view logic.
class NullRenderView : public RenderView {
public:
    explicit NullRenderView(const Config& config) : RenderView(config) {}
    // makeCurrent and present always fail and hasGLContext is false; the rest is the base view's
    // logic.
    bool makeCurrent() override { return false; }
    bool present() override { return false; }
    bool hasGLContext() const override { return false; }
};

} // namespace

// Unlike createHeadless this sets up no surface, so it never returns null.
std::unique_ptr<RenderView> RenderView::createNull(const Config& config) {
    return std::unique_ptr<RenderView>(new NullRenderView(config));
}

} // namespace kiln
