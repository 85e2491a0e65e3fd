#include "director/KeyboardTextField.h"

#include "director/RenderView.h"

namespace kiln {

bool KeyboardTextField::typeText(const std::string& text) {
    if (!_owner->textFieldShouldChange(this, text)) {
        return false;
    }
    _text += text;
    _owner->textFieldChanged(this);
    return true;
}

bool KeyboardTextField::deleteBackward() {
    if (_text.empty() || !_owner->textFieldShouldChange(this, "")) {
        return false;
    }
    // Drop continuation bytes, then the lead byte of the last character.
    size_t end = _text.size();
    while (end > 0 && (static_cast<unsigned char>(_text[end - 1]) & 0xC0) == 0x80) {
        --end;
    }
    _text.erase(end > 0 ? end - 1 : 0);
    _owner->textFieldChanged(this);
    return true;
}

bool KeyboardTextField::becomeFirstResponder() {
    if (_firstResponder) {
        return true;
    }
    _firstResponder = true;
    // The platform brings the keyboard up.
    _owner->postKeyboardNotification(RenderView::KeyboardNotification::WillShow,
                                     _owner->keyboardShowInfo());
    _owner->postKeyboardNotification(RenderView::KeyboardNotification::DidShow,
                                     _owner->keyboardShowInfo());
    return true;
}

bool KeyboardTextField::resignFirstResponder() {
    if (!_firstResponder) {
        return true;
    }
    _firstResponder = false;
    _owner->postKeyboardNotification(RenderView::KeyboardNotification::WillHide,
                                     _owner->keyboardHideInfo());
    _owner->postKeyboardNotification(RenderView::KeyboardNotification::DidHide,
                                     _owner->keyboardHideInfo());
    return true;
}

} // namespace kiln
