/*
 * Implements the text-field renderer, which becomes its own delegate once it enters the scene.
 * Delegate callbacks only set flags for the owning widget to report. insertText and deleteBackward
 * enforce the character limit and keep the password mask in step with the text. Attaching passes
 * the password mode to the view, and keyboard show and hide events move the view up by a computed
 * offset and back again.
 */
#include "ui/UICCTextField.h"

#include <new>

#include "core/CoreServices.h"
#include "core/CreateAutoreleased.h"
#include "core/StringUtils.h"
#include "ui/Helper.h"

namespace kiln::ui {

namespace {

CoreServices* directorView() { return CoreServices::get(); }

int characterCount(const std::string& text) { return StringUtils::getCharacterCountInUTF8String(text); }

} // namespace

UICCTextField::UICCTextField() = default;

UICCTextField::~UICCTextField() {
    // The delegate part of this object is gone before the text field's own
    // destructor detaches from the input method: it must not be asked.
    setDelegate(nullptr);
}

UICCTextField* UICCTextField::create() { return create("", "", 12); }

UICCTextField* UICCTextField::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    return createAutoreleased(new (std::nothrow) UICCTextField(), [&](UICCTextField* field) {
        // The field is built with an empty placeholder, which is replaced only when a non-empty
        // one was given.
        if (!field->initWithPlaceHolder("", fontName, fontSize)) {
            return false;
        }
        if (!placeholder.empty()) {
            field->setPlaceHolder(placeholder);
        }
        return true;
    });
}

void UICCTextField::onEnter() {
    // The label joins the running scene like any node; the field also
    // becomes its own delegate from here on.
    TextFieldTTF::onEnter();
    setDelegate(this);
}

bool UICCTextField::onTextFieldAttachWithIME(TextFieldTTF*) {
    setAttachWithIME(true);
    return false;
}

bool UICCTextField::onTextFieldDetachWithIME(TextFieldTTF*) {
    setDetachWithIME(true);
    return false;
}

bool UICCTextField::onTextFieldDeleteBackward(TextFieldTTF*, const char*, size_t) {
    setDeleteBackward(true);
    return false;
}

bool UICCTextField::onTextFieldInsertText(TextFieldTTF*, const char* text, size_t nLen) {
    // A lone newline raises no insert flag. Other text raises it, and the result is true only when
    // the limit is on and already reached.
    if (nLen == 1 && text && text[0] == '\n') {
        return false;
    }
    setInsertText(true);
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

void UICCTextField::insertText(const char* text, size_t len) {
    if (!text) {
        return;
    }
    std::string input(text, len);
    // A newline skips the limit. With a limit of 5, 3 characters present and 4 typed, only the
    // first 2 are inserted; at 5 or more nothing is inserted and the mask is only redrawn.
    if (input != "\n" && _maxLengthEnabled) {
        const int count = characterCount(getString());
        if (count >= _maxLength) {
            if (_passwordEnabled) {
                setPasswordText(getString());
            }
            return;
        }
        const int inputCount = characterCount(input);
        if (count + inputCount > _maxLength) {
            input = Helper::getSubStringOfUTF8String(input, 0, static_cast<std::string::size_type>(_maxLength - count));
        }
    }
    TextFieldTTF::insertText(input.c_str(), input.size());
    if (_passwordEnabled && getCharCount() > 0) {
        setPasswordText(getString());
    }
}

void UICCTextField::deleteBackward() {
    TextFieldTTF::deleteBackward();
    if (getCharCount() > 0 && _passwordEnabled) {
        setPasswordText(getString());
    }
}

bool UICCTextField::attachWithIME() {
    const bool attached = TextFieldTTF::attachWithIME();
    if (attached) {
        if (CoreServices* view = directorView()) {
            // The keyboard type is set only after a successful attach: 1 in password mode, 0
            // otherwise.
            view->setIMEKeyboardType(_passwordEnabled ? 1 : 0);
        }
    }
    return attached;
}

void UICCTextField::openIME() { attachWithIME(); }

void UICCTextField::closeIME() { detachWithIME(); }

void UICCTextField::setPasswordStyleText(const std::string& styleText) {
    // Only a single byte from 33 to 126 is accepted. An empty or longer string, or any other byte,
    // leaves the current style in place.
    if (styleText.size() > 1) {
        return;
    }
    const unsigned char value = styleText.empty() ? 0 : static_cast<unsigned char>(styleText[0]);
    if (value < 33 || value > 126) {
        return;
    }
    _passwordStyleText = styleText;
}

void UICCTextField::setPasswordText(const std::string& text) {
    int count = characterCount(text);
    // For example, text "abcd" with style "*" and a limit of 3 switched on gives "***".
    if (_maxLengthEnabled && count > _maxLength) {
        count = _maxLength;
    }
    std::string mask;
    for (int i = 0; i < count; ++i) {
        mask += _passwordStyleText;
    }
    Label::setString(mask);
}

void UICCTextField::keyboardWillShow(IMEKeyboardNotificationInfo& info) {
    Node* parent = getParent();
    if (!parent) {
        return;
    }
    const Rect fieldRect = RectApplyTransform(
        Rect(0, 0, parent->getContentSize().width, parent->getContentSize().height),
        parent->getNodeToWorldTransform());
    // The offset is reset on every show, so a keyboard that does not overlap leaves nothing to
    // undo. The view moves only when the keyboard overlaps the parent and its top reaches within
    // 100 below the parent's top. For a parent spanning y 50 to 90 with the keyboard top at 200,
    // the offset is 200 - 50 + 80 = 230.
    _keyboardOffset = 0.0f;
    const Rect& keyboard = info.end;
    if (fieldRect.intersectsRect(keyboard) && keyboard.getMaxY() >= fieldRect.getMaxY() - 100.0f) {
        _keyboardOffset = keyboard.getMaxY() - fieldRect.getMinY() + 80.0f;
        if (CoreServices* view = directorView()) {
            view->doAnimationWhenKeyboardMove(info.duration, _keyboardOffset);
        }
    }
}

void UICCTextField::keyboardWillHide(IMEKeyboardNotificationInfo& info) {
    // Moves the view back by the same offset the show step applied.
    if (_keyboardOffset > 0.0f) {
        if (CoreServices* view = directorView()) {
            view->doAnimationWhenKeyboardMove(info.duration, -_keyboardOffset);
        }
    }
}

} // namespace kiln::ui
