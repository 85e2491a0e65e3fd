#pragma once

#include <memory>

#include "platform/NativeTextField.h"
#include "ui/UICustomUITextField.h"

namespace kiln::ui {

class EditBoxImplIOS;

// The text field's controller and delegate: it places the field over the GL
// view, opens and closes the keyboard and turns the field's editing into the
// edit box's events.
class UIEditBoxImplIOS_objc : public NativeTextFieldDelegate {
public:
    // Null when the native field cannot be made.
    static std::unique_ptr<UIEditBoxImplIOS_objc> initWithFrame(const Rect& frameRect, EditBoxImplIOS* editBox);
    ~UIEditBoxImplIOS_objc() override;

    UICustomUITextField* getTextField() const { return _textField.get(); }
    EditBoxImplIOS* getEditBox() const { return _editBox; }
    bool isEditState() const { return _editState; }

    void setPosition(const Vec2& pos);
    void setContentSize(const Size& size);
    void openKeyboard();
    void closeKeyboard();
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void animationSelector();
    void visit() {}

    bool textFieldShouldBeginEditing(NativeTextField* sender) override;
    bool textFieldShouldEndEditing(NativeTextField* sender) override;
    bool textFieldShouldChangeCharacters(NativeTextField* sender, size_t location, size_t length,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(NativeTextField* sender) override;
    void textFieldEditingChanged(NativeTextField* sender) override { textChanged(); }
    void textChanged();

private:
    UIEditBoxImplIOS_objc() = default;

    std::unique_ptr<UICustomUITextField> _textField;
    EditBoxImplIOS* _editBox = nullptr;
    bool _editState = false;
    // Set by the return key, so that only an edit ended by return reports "return".
    bool _returnPressed = false;
};

} // namespace kiln::ui
