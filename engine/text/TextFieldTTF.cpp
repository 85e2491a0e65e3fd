/*
 * Editable label that turns input-method events into edits of a UTF-8 string, _inputText. It shows
 * either that string, plain or masked with bulletString copies, or the placeholder in its own
 * colour. Insertions and backward deletions go first to the optional TextFieldDelegate, which can
 * take over each step. Otherwise they end in setString, which stores the text, picks what to
 * display through showText and recounts characters. attachWithIME and detachWithIME wrap the
 * IMEDelegate versions and open or close the keyboard through CoreServices only when the base call
 * succeeds.
 */
#include "text/TextFieldTTF.h"

#include <new>

#include "core/CoreServices.h"
#include "core/CreateAutoreleased.h"

namespace kiln {

const std::string TextFieldTTF::bulletString = "\xe2\x80\xa2";

namespace {

// UTF-8 continuation bytes are 0x80 to 0xBF (10xxxxxx); counting the other bytes counts code
// points.
bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

void setKeyboard(bool open) {
    // When CoreServices::peek gives null, the keyboard call is skipped.
    if (CoreServices* director = CoreServices::peek()) {
        director->setIMEKeyboardState(open);
    }
}

} // namespace

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                     float fontSize) {
    return createAutoreleased(new (std::nothrow) TextFieldTTF(), [&](TextFieldTTF* field) {
        return field->initWithPlaceHolder(placeholder, fontName, fontSize);
    });
}

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                     TextHAlignment alignment, const std::string& fontName,
                                                     float fontSize) {
    return createAutoreleased(new (std::nothrow) TextFieldTTF(), [&](TextFieldTTF* field) {
        return field->initWithPlaceHolder(placeholder, dimensions, alignment, fontName, fontSize);
    });
}

TextFieldTTF::TextFieldTTF() = default;

TextFieldTTF::~TextFieldTTF() {
    // Closes the keyboard when this field had it; the input-method part then
    // leaves the dispatcher.
    detachWithIME();
}

int TextFieldTTF::countCharacters(const char* text, size_t len) {
    int count = 0;
    // Stops at len or at a zero byte, whichever comes first; "aé" (bytes 61 C3 A9) counts as 2.
    for (size_t i = 0; i < len && text[i] != '\0'; ++i) {
        if (!isContinuation(static_cast<unsigned char>(text[i]))) {
            ++count;
        }
    }
    return count;
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize) {
    _placeHolder = placeholder;
    setSystemFontName(fontName);
    setSystemFontSize(fontSize);
    // The placeholder goes through Label directly, bypassing this class's setString, so _inputText
    // stays empty.
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
    return true;
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                       TextHAlignment alignment, const std::string& fontName, float fontSize) {
    // Fractional dimensions truncate, so a width of 200.9 becomes 200.
    setDimensions(static_cast<unsigned int>(dimensions.width), static_cast<unsigned int>(dimensions.height));
    setAlignment(alignment, TextVAlignment::CENTER);
    return initWithPlaceHolder(placeholder, fontName, fontSize);
}

bool TextFieldTTF::attachWithIME() {
    const bool attached = IMEDelegate::attachWithIME();
    if (attached) {
        setKeyboard(true);
    }
    return attached;
}

bool TextFieldTTF::detachWithIME() {
    const bool detached = IMEDelegate::detachWithIME();
    if (detached) {
        setKeyboard(false);
    }
    return detached;
}

// A delegate answer of true vetoes attaching; with no delegate, attaching is allowed.
bool TextFieldTTF::canAttachWithIME() { return _delegate ? !_delegate->onTextFieldAttachWithIME(this) : true; }

bool TextFieldTTF::canDetachWithIME() { return _delegate ? !_delegate->onTextFieldDetachWithIME(this) : true; }

void TextFieldTTF::insertText(const char* text, size_t len) {
    if (!text) {
        return;
    }
    std::string insert(text, len);
    // Only the bytes before the first newline are inserted; anything after it is dropped.
    const size_t newline = insert.find('\n');
    if (newline != std::string::npos) {
        insert.resize(newline);
        len = newline;
    }
    if (len > 0) {
        if (_delegate && _delegate->onTextFieldInsertText(this, insert.c_str(), len)) {
            return;
        }
        _charCount += countCharacters(insert.c_str(), len);
        setString(_inputText + insert);
    }
    // Without a newline the insertion is complete. With one, the delegate gets a separate "\n"
    // call after the text.
    if (newline == std::string::npos) {
        return;
    }
    // A newline ends the input and closes the keyboard; it is never stored.
    if (_delegate && _delegate->onTextFieldInsertText(this, "\n", 1)) {
        return;
    }
    detachWithIME();
}

void TextFieldTTF::deleteBackward() {
    const size_t length = _inputText.size();
    if (length == 0) {
        return;
    }
    size_t deleteLength = 1;
    // Walks back over continuation bytes so that a whole character goes. For "aé" (61 C3 A9), A9
    // is a continuation byte and C3 is not, so deleteLength becomes 2.
    while (deleteLength < length &&
           isContinuation(static_cast<unsigned char>(_inputText[length - deleteLength]))) {
        ++deleteLength;
    }
    // The delegate sees the exact bytes about to go and keeps them by answering true.
    if (_delegate &&
        _delegate->onTextFieldDeleteBackward(this, _inputText.c_str() + length - deleteLength, deleteLength)) {
        return;
    }
    // Removing the last character resets to the placeholder directly instead of going through
    // setString.
    if (length <= deleteLength) {
        _inputText.clear();
        _charCount = 0;
        Label::setTextColor(_colorSpaceHolder);
        Label::setString(_placeHolder);
        return;
    }
    setString(_inputText.substr(0, length - deleteLength));
}

void TextFieldTTF::setContentText(const char* text, size_t len) {
    // A null text clears the field.
    const std::string content = text ? std::string(text, len) : std::string();
    _charCount = countCharacters(content.c_str(), content.size());
    setString(content);
}

void TextFieldTTF::setString(const std::string& text) {
    std::string display;
    // An empty text clears _inputText, and showText then shows the placeholder.
    if (!text.empty()) {
        _inputText = text;
        if (_secureTextEntry) {
            // One bullet per byte.
            display.reserve(_inputText.size() * bulletString.size());
            for (size_t i = 0; i < _inputText.size(); ++i) {
                display += bulletString;
            }
        } else {
            display = _inputText;
        }
    } else {
        _inputText.clear();
    }
    showText(display);
    // Counting after the store keeps _charCount in step with _inputText for every caller.
    _charCount = countCharacters(_inputText.c_str(), _inputText.size());
}

void TextFieldTTF::showText(const std::string& display) {
    if (_inputText.empty()) {
        Label::setTextColor(_colorSpaceHolder);
        Label::setString(_placeHolder);
    } else {
        Label::setTextColor(_colorText);
        Label::setString(display);
    }
}

void TextFieldTTF::setTextColor(const Color4B& textColor) {
    _colorText = textColor;
    // While the placeholder shows, only the stored colour changes; showText applies it once text
    // appears.
    if (!_inputText.empty()) {
        Label::setTextColor(_colorText);
    }
}

// The three channels are made opaque with alpha 255.
void TextFieldTTF::setColorSpaceHolder(const Color3B& color) { setColorSpaceHolder(Color4B(color.r, color.g, color.b, 255)); }

void TextFieldTTF::setColorSpaceHolder(const Color4B& color) {
    _colorSpaceHolder = color;
    if (_inputText.empty()) {
        Label::setTextColor(_colorSpaceHolder);
    }
}

void TextFieldTTF::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    if (_inputText.empty()) {
        Label::setTextColor(_colorSpaceHolder);
        Label::setString(_placeHolder);
    }
}

void TextFieldTTF::setSecureTextEntry(bool value) {
    if (_secureTextEntry != value) {
        _secureTextEntry = value;
        // Re-storing the same text redraws it at once with the new masking.
        setString(_inputText);
    }
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A delegate answering true draws in place of this field, and Label::visit is skipped.
    if (_delegate && _delegate->onVisit(this, renderer, parentTransform, parentFlags)) {
        return;
    }
    Label::visit(renderer, parentTransform, parentFlags);
}

} // namespace kiln
