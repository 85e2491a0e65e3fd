/*
 * Declares the interface each platform implements for EditBox: every setter EditBox forwards,
 * keyboard control, placement and drawing hooks, a delegate pointer and the box that owns the
 * impl. __createSystemEditBox is the factory EditBox calls at init.
 */
#pragma once

#include <string>

#include "core/Geometry.h"
#include "core/Types.h"
#include "core/math/Vec2.h"

namespace kiln {
class Renderer;
class Mat4;
}

namespace kiln::ui {

class EditBox;
class EditBoxDelegate;

// The platform half of an edit box: the native text field and the labels
// that show the text while nobody types.
class EditBoxImpl {
public:
    // The box is not owned; the impl lives inside the box, which deletes it.
    explicit EditBoxImpl(EditBox* editBox) : _editBox(editBox) {}
    virtual ~EditBoxImpl() = default;

    // Returns false when the native field cannot be made; EditBox then fails its init.
    virtual bool initWithSize(const Size& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color3B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color3B& color) = 0;
    virtual void setInputMode(int inputMode) = 0;
    virtual void setInputFlag(int inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(int returnType) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    // The distance is positive when the keyboard shows and negative when it hides.
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& pos) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    virtual void updatePosition(float dt) = 0;
    // Called every frame from EditBox::visit.
    virtual void visit() = 0;
    virtual void onEnter() = 0;
    // Re-shows the text or placeholder label from the field's text.
    virtual void refreshInactiveText() = 0;
    virtual void onEndEditing() = 0;

    EditBoxDelegate* getDelegate() const { return _delegate; }
    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBox* getEditBox() const { return _editBox; }

protected:
    // Not owned; set through EditBox::setDelegate.
    EditBoxDelegate* _delegate = nullptr;
    EditBox* _editBox;
};

// Makes the platform implementation of an edit box.
EditBoxImpl* __createSystemEditBox(EditBox* editBox);

} // namespace kiln::ui
