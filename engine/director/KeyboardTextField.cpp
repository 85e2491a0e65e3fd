/*
 * Implements the hidden text field's editing and focus by calling back into its owning view. Each
 * edit is first offered to the owner's textFieldShouldChange, and an accepted one makes the owner
 * copy the receiver's content back into the field. Focus changes post the keyboard show or hide
 * pair of notifications.
 */
#include "director/KeyboardTextField.h"

#include "director/RenderView.h"

namespace kiln {

bool KeyboardTextField::typeText(const std::string& text) {
    // A refused edit, such as return, skips textFieldChanged and leaves the field's text as it
    // was.
    if (!_firstResponder || text.empty() || !_owner->textFieldShouldChange(this, text)) {
        return false;
    }
    _owner->textFieldChanged(this);
    return true;
}

bool KeyboardTextField::deleteBackward() {
    // The receiver's text may be longer than what was typed here: it decides.
    if (!_firstResponder || !_owner->textFieldShouldChange(this, "")) {
        return false;
    }
    _owner->textFieldChanged(this);
    return true;
}

bool KeyboardTextField::becomeFirstResponder() {
    // Repeated calls return true without posting again, so WillShow and DidShow go out once per
    // focus gain.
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
