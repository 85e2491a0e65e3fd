/*
 * Declares the renderer that the text input widget wraps. Its delegate callbacks and its owner
 * share state only through four boolean flags: the callbacks set them, and the widget reads and
 * clears them each frame. The limit, password and mask settings are plain fields read by the
 * insertion and masking code.
 */
#pragma once

#include <string>

#include "text/TextFieldTTF.h"

namespace kiln::ui {

// The text-field widget's renderer: a text field that is its own delegate,
// keeps an optional maximum length in characters, masks the text in password
// mode, raises the view above the keyboard and records which input events
// happened for the widget to report.
class UICCTextField : public TextFieldTTF, public TextFieldDelegate {
public:
    static UICCTextField* create();
    static UICCTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    void onEnter() override;

    bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t nLen) override;
    bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t nLen) override;

    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;
    bool attachWithIME() override;
    void openIME();
    void closeIME();

    void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    // Counts characters the way the base text field does; this count is checked against
    // _maxLength.
    int getCharCount() const { return TextFieldTTF::getCharCount(); }
    void setPasswordEnabled(bool enable) { _passwordEnabled = enable; }
    bool isPasswordEnabled() const { return _passwordEnabled; }
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }
    void setPasswordText(const std::string& text);

    void setAttachWithIME(bool attach) { _attachWithIME = attach; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool detach) { _detachWithIME = detach; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool insert) { _insertText = insert; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool deleteBackward) { _deleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return _deleteBackward; }
    float getKeyboardOffset() const { return _keyboardOffset; }

protected:
    UICCTextField();
    ~UICCTextField() override;

    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;

    bool _maxLengthEnabled = false;
    // Counted in UTF-8 characters and applied only while _maxLengthEnabled is true.
    int _maxLength = 0;
    bool _passwordEnabled = false;
    // A single printable character, repeated once per text character to build the mask.
    std::string _passwordStyleText = "*";
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
    // Set when the keyboard appears and used to move the view back when it hides; 0 means no move
    // was made.
    float _keyboardOffset = 0.0f;
};

} // namespace kiln::ui
