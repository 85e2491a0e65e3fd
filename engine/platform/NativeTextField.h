#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/Types.h"
#include "platform/NativeView.h"

namespace kiln {

class NativeTextField;

// What the platform asks of and tells a text field's delegate.
class NativeTextFieldDelegate {
public:
    virtual ~NativeTextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(NativeTextField* field) { return true; }
    virtual bool textFieldShouldEndEditing(NativeTextField* field) { return true; }
    // The range and the lengths are in UTF-16 code units, as the platform counts.
    virtual bool textFieldShouldChangeCharacters(NativeTextField* field, size_t location, size_t length,
                                                 const std::string& replacement) {
        return true;
    }
    virtual bool textFieldShouldReturn(NativeTextField* field) { return true; }
    // The field's editing-changed action.
    virtual void textFieldEditingChanged(NativeTextField* field) {}
};

// A single-line native text field. One field at a time is first responder;
// the keyboard shows while one is and posts its notifications through the
// render view, as the platform's keyboard does.
class NativeTextField : public NativeView {
public:
    // Null while the layer refuses views.
    static std::unique_ptr<NativeTextField> create(const Rect& frame);
    ~NativeTextField() override;

    const std::string& getText() const { return _text; }
    void setText(const std::string& text) { _text = text; }
    const std::string& getPlaceholder() const { return _placeholder; }
    void setPlaceholder(const std::string& text) { _placeholder = text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }
    void setFont(const std::string& name, float size) {
        _fontName = name;
        _fontSize = size;
    }
    const Color4F& getTextColor() const { return _textColor; }
    void setTextColor(const Color4F& color) { _textColor = color; }
    int getKeyboardType() const { return _keyboardType; }
    void setKeyboardType(int type) { _keyboardType = type; }
    int getReturnKeyType() const { return _returnKeyType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    bool isSecureTextEntry() const { return _secure; }
    void setSecureTextEntry(bool secure) { _secure = secure; }
    int getAutocorrectionType() const { return _autocorrection; }
    void setAutocorrectionType(int type) { _autocorrection = type; }
    int getAutocapitalizationType() const { return _autocapitalization; }
    void setAutocapitalizationType(int type) { _autocapitalization = type; }
    NativeTextFieldDelegate* getDelegate() const { return _delegate; }
    void setDelegate(NativeTextFieldDelegate* delegate) { _delegate = delegate; }

    bool isFirstResponder() const { return _firstResponder; }
    // Asks the delegate; another first responder ends its editing first.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    static NativeTextField* currentFirstResponder();

    // --- what a user does (tests and the window back end) ---
    // A tap on the field: it becomes first responder when shown in the layer.
    bool tap();
    // Typing or pasting at the end: one edit, asked of the delegate first.
    bool typeText(const std::string& text);
    bool deleteBackward();
    // The return key: the delegate decides; no line break is ever inserted.
    void pressReturn();
    // Typing on a desktop keyboard: the characters this field's keyboard type
    // cannot produce (letters on a number pad) are dropped, the rest typed.
    bool typeKeys(const std::string& text);
    // An input method's composition in progress, shown after the text but not
    // part of it (empty when none).
    const std::string& getMarkedText() const { return _markedText; }
    void setMarkedText(const std::string& text) { _markedText = text; }

protected:
    explicit NativeTextField(const Rect& frame);

private:
    bool endEditing(bool keyboardStays);

    std::string _text;
    std::string _placeholder;
    std::string _markedText;
    std::string _fontName;
    float _fontSize = 17;
    Color4F _textColor{0, 0, 0, 1};
    int _keyboardType = 0;
    int _returnKeyType = 0;
    bool _secure = false;
    int _autocorrection = 0;
    int _autocapitalization = 0;
    NativeTextFieldDelegate* _delegate = nullptr;
    bool _firstResponder = false;
    // Set while the delegates are asked whether editing may begin or end: a
    // delegate's handler may resign the field again from inside.
    bool _beginning = false;
    bool _resignedWhileBeginning = false;
    bool _ending = false;
};

} // namespace kiln
