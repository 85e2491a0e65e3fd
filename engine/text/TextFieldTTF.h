#pragma once

#include <string>

#include "core/IMEDelegate.h"
#include "text/Label.h"

namespace kiln {

class TextFieldTTF;

// Lets its owner veto or take over each step of a text field; every answer
// of true means the delegate took it and the field skips its own step.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    virtual bool onTextFieldAttachWithIME(TextFieldTTF* sender) { return false; }
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* sender) { return false; }
    virtual bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t nLen) { return false; }
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t nLen) { return false; }
    virtual bool onVisit(TextFieldTTF* sender, Renderer* renderer, const Mat4& transform, uint32_t flags) {
        return false;
    }
};

// An editable label fed by the platform keyboard: typed text arrives while it
// is attached to the input method; a placeholder shows in its own colour
// while the text is empty, and the text can be masked with bullets.
class TextFieldTTF : public Label, public IMEDelegate {
public:
    static const std::string bulletString;

    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                  float fontSize);
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                  TextHAlignment alignment, const std::string& fontName,
                                                  float fontSize);

    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);
    bool initWithPlaceHolder(const std::string& placeholder, const Size& dimensions, TextHAlignment alignment,
                             const std::string& fontName, float fontSize);

    TextFieldDelegate* getDelegate() const { return _delegate; }
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    int getCharCount() const { return _charCount; }

    bool attachWithIME() override;
    bool detachWithIME() override;
    virtual const Color4B& getColorSpaceHolder() const { return _colorSpaceHolder; }
    virtual void setColorSpaceHolder(const Color3B& color);
    virtual void setColorSpaceHolder(const Color4B& color);
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return _placeHolder; }
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() const { return _secureTextEntry; }

    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return _inputText; }
    void setContentText(const char* text, size_t len) override;

    void setString(const std::string& text) override;
    const std::string& getString() const override { return _inputText; }
    void setTextColor(const Color4B& textColor) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Label::visit;

    // Non-continuation bytes of the text up to its first zero byte.
    static int countCharacters(const char* text, size_t len);

protected:
    TextFieldTTF();
    ~TextFieldTTF() override;

    // Shows the placeholder or the (masked) text in its colour.
    void showText(const std::string& display);

    TextFieldDelegate* _delegate = nullptr;
    int _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    Color4B _colorSpaceHolder = Color4B(127, 127, 127, 255);
    Color4B _colorText = Color4B::WHITE;
    bool _secureTextEntry = false;
};

} // namespace kiln
