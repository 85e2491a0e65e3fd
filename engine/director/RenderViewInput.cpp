// What a desktop keyboard and mouse do on the render view: typing goes to the
// field that takes text, other keys and the mouse to the event listeners.
#include "director/RenderView.h"

#include "core/IMEDelegate.h"
#include "core/IMEDispatcher.h"
#include "director/Director.h"
#include "director/GLView.h"
#include "director/KeyboardTextField.h"
#include "platform/NativeTextField.h"
#include "scene/EventDispatcher.h"

namespace kiln {

namespace {

// An edit box's field takes the keys while it edits and is shown.
NativeTextField* editingField() {
    NativeTextField* field = NativeTextField::currentFirstResponder();
    return field && field->hasSuperview() && !field->isHidden() ? field : nullptr;
}

// The engine's overlays (an alert) are in front of every field: while one is
// up the keyboard is theirs, as a phone's keyboard goes behind its alert.
bool overlayIsUp() {
    Director* director = Director::peekInstance();
    return director && !director->getOverlays().empty();
}

} // namespace

bool RenderView::isTakingText() const {
    return !overlayIsUp() && (editingField() != nullptr || _textView->isFirstResponder());
}

Rect RenderView::getTextInputRect() const {
    if (NativeTextField* field = editingField()) {
        return field->getFrame();
    }
    return _textView->isFirstResponder() ? _textView->getFrame() : Rect::ZERO;
}

bool RenderView::typeKeys(const std::string& text) {
    if (overlayIsUp()) {
        return false;
    }
    if (NativeTextField* field = editingField()) {
        field->setMarkedText("");
        return field->typeKeys(text);
    }
    if (_textView->isFirstResponder()) {
        // The input method commits what it composed as this text.
        _hasMarkedText = false;
        _markedText.clear();
        return _textView->typeText(text);
    }
    return false;
}

void RenderView::composeKeys(const std::string& text) {
    if (overlayIsUp()) {
        return;
    }
    if (NativeTextField* field = editingField()) {
        field->setMarkedText(text);
    } else if (_textView->isFirstResponder()) {
        if (text.empty()) {
            _hasMarkedText = false;
            _markedText.clear();
        } else {
            setMarkedText(text);
        }
    }
}

bool RenderView::pressEditKey(EditKey key) {
    if (overlayIsUp()) {
        return false;
    }
    if (NativeTextField* field = editingField()) {
        switch (key) {
        case EditKey::Backspace:
            field->deleteBackward();
            break;
        case EditKey::Return:
            field->pressReturn();
            break;
        case EditKey::Escape:
            field->resignFirstResponder();
            break;
        }
        return true;
    }
    if (!_textView->isFirstResponder()) {
        return false;
    }
    switch (key) {
    case EditKey::Backspace:
        _textView->deleteBackward();
        break;
    case EditKey::Return:
        _textView->pressReturn();
        break;
    case EditKey::Escape:
        // The receiver lets go (a text field reports detaching and closes the
        // keyboard); the keyboard closes in any case.
        if (IMEDelegate* receiver = IMEDispatcher::sharedDispatcher()->getAttachedDelegate()) {
            receiver->detachWithIME();
        }
        if (_textView->isFirstResponder()) {
            _textView->resignFirstResponder();
        }
        break;
    }
    return true;
}

void RenderView::dispatchKey(EventKeyboard::KeyCode code, bool pressed) {
    Director* director = Director::peekInstance();
    if (!director || code == EventKeyboard::KeyCode::KEY_NONE) {
        return;
    }
    EventKeyboard event(code, pressed);
    director->getEventDispatcher()->dispatchEvent(&event);
}

void RenderView::dispatchMouse(EventMouse::MouseEventType type, int button, float x, float y,
                               float scrollX, float scrollY) {
    Director* director = Director::peekInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    if (!view) {
        return;
    }
    // As touches: points to pixels, then into the design resolution.
    const Rect& viewport = view->getViewPortRect();
    float px = (x * _contentScaleFactor - viewport.origin.x) / view->getScaleX();
    float py = (y * _contentScaleFactor - viewport.origin.y) / view->getScaleY();
    EventMouse event(type);
    event.setCursorPosition(px, py);
    event.setMouseButton(button);
    event.setScrollData(scrollX, scrollY);
    director->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace kiln
