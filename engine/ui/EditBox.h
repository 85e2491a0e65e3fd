/*
 * Declares an edit box, its native observer EditBoxDelegate, and the enums that choose its
 * keyboard. EditBox stores every setting and forwards it to the EditBoxImpl it owns. As an
 * IMEDelegate it takes keyboard notifications and moves the native field clear of the keyboard.
 */
#pragma once

#include <string>

#include "core/IMEDelegate.h"
#include "ui/Widget.h"

namespace kiln::ui {

class EditBox;
class EditBoxImpl;
class Scale9Sprite;

// Native observer of an edit box (nothing in the engine sets one; games may).
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* editBox) {}
    virtual void editBoxTextChanged(EditBox* editBox, const std::string& text) {}
    virtual void editBoxEditingDidEnd(EditBox* editBox) {}
    // The only callback a delegate must implement; the others do nothing by default.
    virtual void editBoxReturn(EditBox* editBox) = 0;
};

// Single-line text entry through the platform's own text field: labels show
// the text in the scene; a tap lays the native field over the widget.
class EditBox : public Widget, public IMEDelegate {
public:
    // These enums reach the impl as ints through static_cast and are cast back there; values
    // outside them fall to the platform's default cases.
    enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO };
    enum class InputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
    enum class InputFlag { PASSWORD, SENSITIVE, INITIAL_CAPS_WORD, INITIAL_CAPS_SENTENCE,
                           INITIAL_CAPS_ALL_CHARACTERS };

    // pressedSprite and disabledSprite are ignored.
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite = nullptr,
                           Scale9Sprite* disabledSprite = nullptr);
    static EditBox* create(const Size& size, const std::string& normal9SpriteBg,
                           TextureResType texType = TextureResType::LOCAL);

    // Returns false when Widget init or the native field fails. It can be called again on a built
    // box, and then replaces the box's native field.
    bool initWithSizeAndBackgroundSprite(const Size& size, const std::string& normal9SpriteBg,
                                         TextureResType texType = TextureResType::LOCAL);
    // A null sprite gets an empty Scale9Sprite.
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normal9SpriteBg);

    // The delegate is not retained.
    void setDelegate(EditBoxDelegate* delegate);
    EditBoxDelegate* getDelegate() { return _delegate; }
    // Replaces any earlier handler; 0 means no handler.
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

    void setText(const char* text);
    // Returns the native field's live text, or "" when there is no impl.
    const char* getText();
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Color3B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder();
    void setInputMode(InputMode inputMode);
    void setMaxLength(int maxLength);
    int getMaxLength();
    void setInputFlag(InputFlag inputFlag);
    void setReturnType(KeyboardReturnType returnType);

    // These overrides also move, show, size or re-anchor the native field.
    void setPosition(const Vec2& pos) override;
    using Widget::setPosition;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Widget::visit;
    // onEnter starts a 0.1 second position sync; onExit stops it and closes the keyboard.
    void onEnter() override;
    void onExit() override;

    // Will-show raises the native field by the keyboard's overlap and will-hide lowers it by the
    // same amount; the Did callbacks do nothing.
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override;

    // Touch listener added at init; it opens the keyboard when a touch ends.
    void touchDownAction(Ref* sender, TouchEventType controlEvent);
    EditBoxImpl* getImplementation() const { return _editBoxImpl; }
    Scale9Sprite* getBackground() const { return _backgroundSprite; }
    // Last overlap height, in world units, computed when the keyboard showed.
    float getAdjustHeight() const { return _adjustHeight; }

    // Sends a script event of the edit box ("began", "changed", "ended", "return").
    void sendScriptEvent(const char* name);

    // Public for the script binding's "new"; code uses create.
    EditBox();

protected:
    // Protected, so code outside the class hierarchy cannot delete a box directly.
    ~EditBox() override;

    void adaptRenderers() override;
    void updatePosition(float dt);

    // Owned: the destructor deletes it and each init replaces it.
    EditBoxImpl* _editBoxImpl = nullptr;
    EditBoxDelegate* _delegate = nullptr;
    // Defaults to SINGLE_LINE, although init sets the native field to ANY without changing this
    // field.
    InputMode _editBoxInputMode = InputMode::SINGLE_LINE;
    InputFlag _editBoxInputFlag = InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    KeyboardReturnType _keyboardReturnType = KeyboardReturnType::DEFAULT;
    Scale9Sprite* _backgroundSprite = nullptr;  // retained
    // Last text given to setText; getText reads the native field instead.
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    // -1 until a size is set; font changes reach the impl only once both a name and a size exist.
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    Color3B _colText = Color3B::WHITE;
    Color3B _colPlaceHolder = Color3B::GRAY;
    int _maxLength = 0;
    // Overlap raised when the keyboard shows and undone when it hides.
    float _adjustHeight = 0;
    // Script handler id; 0 means none.
    int _scriptEditBoxHandler = 0;
};

} // namespace kiln::ui
