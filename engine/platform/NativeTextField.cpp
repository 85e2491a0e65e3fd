#include "platform/NativeTextField.h"

#include <algorithm>

namespace kiln {

namespace {
NativeTextField* s_firstResponder = nullptr;

size_t utf16Length(const std::string& utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t bytes = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        units += bytes == 4 ? 2 : 1;
        i += bytes;
    }
    return units;
}

size_t lastCharacterStart(const std::string& utf8) {
    size_t end = utf8.size();
    while (end > 0 && (static_cast<unsigned char>(utf8[end - 1]) & 0xC0) == 0x80) {
        --end;
    }
    return end > 0 ? end - 1 : 0;
}

// Keyboard types whose pads have no letters: the number pad, the phone pad
// and the decimal pad.
constexpr int kNumberPad = 4;
constexpr int kPhonePad = 5;
constexpr int kDecimalPad = 8;

bool padHasKey(int keyboardType, unsigned char c) {
    const bool digit = c >= '0' && c <= '9';
    switch (keyboardType) {
    case kNumberPad: return digit;
    case kPhonePad: return digit || c == '+' || c == '*' || c == '#' || c == ',' || c == ';';
    case kDecimalPad: return digit || c == '.' || c == ',';
    default: return true;
    }
}

void postKeyboard(bool show) {
    if (NativeViewHost* host = NativeViewLayer::getInstance()->getSurface()) {
        host->postKeyboardNotices(show);
    }
}
}

std::unique_ptr<NativeTextField> NativeTextField::create(const Rect& frame) {
    if (NativeViewLayer::getInstance()->isRefusingViews()) {
        return nullptr;
    }
    return std::unique_ptr<NativeTextField>(new NativeTextField(frame));
}

NativeTextField::NativeTextField(const Rect& frame) { setFrame(frame); }

NativeTextField::~NativeTextField() {
    if (s_firstResponder == this) {
        s_firstResponder = nullptr;
        postKeyboard(false);
    }
}

NativeTextField* NativeTextField::currentFirstResponder() { return s_firstResponder; }

bool NativeTextField::becomeFirstResponder() {
    if (_firstResponder) {
        return true;
    }
    if (_beginning) {
        // Asked again by its own delegate while being asked: the outer call decides.
        return false;
    }
    _beginning = true;
    _resignedWhileBeginning = false;
    bool agreed = !_delegate || _delegate->textFieldShouldBeginEditing(this);
    NativeTextField* previous = s_firstResponder;
    if (agreed && previous && previous != this) {
        agreed = previous->endEditing(true);
    }
    _beginning = false;
    if (!agreed) {
        return false;
    }
    if (_resignedWhileBeginning) {
        // Told to resign while its delegate (or the previous field's) was
        // being asked, as when a handler removes the field's owner: it does
        // not take the keyboard, and its delegate, which agreed to begin,
        // hears the editing end.
        if (_delegate) {
            _delegate->textFieldShouldEndEditing(this);
        }
        if (previous && !s_firstResponder) {
            postKeyboard(false);
        }
        return false;
    }
    _firstResponder = true;
    s_firstResponder = this;
    if (!previous) {
        postKeyboard(true);
    }
    return true;
}

bool NativeTextField::resignFirstResponder() { return endEditing(false); }

bool NativeTextField::endEditing(bool keyboardStays) {
    if (!_firstResponder) {
        if (_beginning) {
            _resignedWhileBeginning = true;
        }
        return true;
    }
    if (_ending) {
        // Told to end again while its delegate hears it ending (a handler that
        // removes the field's owner closes its keyboard): the call under way
        // ends it, once.
        return true;
    }
    _ending = true;
    const bool agreed = !_delegate || _delegate->textFieldShouldEndEditing(this);
    _ending = false;
    if (!agreed) {
        return false;
    }
    _firstResponder = false;
    if (s_firstResponder == this) {
        s_firstResponder = nullptr;
    }
    if (!keyboardStays) {
        postKeyboard(false);
    }
    return true;
}

bool NativeTextField::tap() {
    if (!hasSuperview() || isHidden()) {
        return false;
    }
    return becomeFirstResponder();
}

bool NativeTextField::typeText(const std::string& text) {
    if (!_firstResponder) {
        return false;
    }
    if (_delegate && !_delegate->textFieldShouldChangeCharacters(this, utf16Length(_text), 0, text)) {
        return false;
    }
    _text += text;
    if (_delegate) {
        _delegate->textFieldEditingChanged(this);
    }
    return true;
}

bool NativeTextField::deleteBackward() {
    if (!_firstResponder || _text.empty()) {
        return false;
    }
    size_t start = lastCharacterStart(_text);
    std::string removed = _text.substr(start);
    if (_delegate &&
        !_delegate->textFieldShouldChangeCharacters(this, utf16Length(_text.substr(0, start)), utf16Length(removed), "")) {
        return false;
    }
    _text.erase(start);
    if (_delegate) {
        _delegate->textFieldEditingChanged(this);
    }
    return true;
}

bool NativeTextField::typeKeys(const std::string& text) {
    std::string typed;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t bytes = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        bytes = std::min(bytes, text.size() - i);
        // Pads without letters take no character outside ASCII either.
        if (bytes == 1 ? padHasKey(_keyboardType, c) : padHasKey(_keyboardType, 'a')) {
            typed.append(text, i, bytes);
        }
        i += bytes;
    }
    return !typed.empty() && typeText(typed);
}

void NativeTextField::pressReturn() {
    if (_firstResponder && _delegate) {
        _delegate->textFieldShouldReturn(this);
    }
}

} // namespace kiln
