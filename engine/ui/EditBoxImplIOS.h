/*
 * Declares the iOS side of an edit box: an EditBoxImpl that owns a controller object through a
 * unique_ptr, with two labels and a field view held as raw pointers beside it. The maximum length
 * is kept only in this object, and the visibility and visit hooks do nothing. The accessors hand
 * out raw pointers that stay owned here, so callers must not keep them past this object's life.
 */
#pragma once

#include <memory>
#include <string>

#include "ui/EditBoxImpl.h"

namespace kiln {
class Label;
}

namespace kiln::ui {

class EditBoxFieldView;
class UIEditBoxImplIOS_objc;

// The edit box's platform half over the native-view layer.
class EditBoxImplIOS : public EditBoxImpl {
public:
    explicit EditBoxImplIOS(EditBox* editBox);
    // Declared here and defined out of line so that the unique_ptr's deleter is built where
    // UIEditBoxImplIOS_objc is a complete type; this header sees only its forward declaration.
    ~EditBoxImplIOS() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color3B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color3B& color) override;
    void setInputMode(int inputMode) override;
    void setInputFlag(int inputFlag) override;
    // The value is only stored; _maxTextLength starts at -1, and getMaxLength returns that until
    // this is called.
    void setMaxLength(int maxLength) override { _maxTextLength = maxLength; }
    int getMaxLength() override { return _maxTextLength; }
    void setReturnType(int returnType) override;
    bool isEditing() override;
    void setText(const char* text) override;
    const char* getText() override;
    void setPlaceHolder(const char* text) override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const Vec2& pos) override;
    void setVisible(bool visible) override {}
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void updatePosition(float dt) override;
    void visit() override {}
    void onEnter() override;
    void refreshInactiveText() override;
    void onEndEditing() override;

    Label* getTextLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }
    // What the native field shows while it edits.
    EditBoxFieldView* getFieldView() const { return _fieldView; }
    UIEditBoxImplIOS_objc* getController() const { return _systemControl.get(); }

    // The font the platform falls back to for names it does not know.
    static constexpr const char* kSystemFontName = "Helvetica";

private:
    void initInactiveLabels(const Size& size);
    void setInactiveText(const char* text);
    void adjustTextFieldPosition();

    // All three retained: they outlive their removal from the box.
    Label* _label = nullptr;
    Label* _labelPlaceHolder = nullptr;
    EditBoxFieldView* _fieldView = nullptr;
    Size _contentSize;
    Vec2 _position;
    Vec2 _anchorPoint{0.5f, 0.5f};
    std::unique_ptr<UIEditBoxImplIOS_objc> _systemControl;
    int _maxTextLength = -1;
    std::string _text;
};

} // namespace kiln::ui
