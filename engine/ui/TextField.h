/*
 * Declares the text input widget: its event types and listener type, the creation and setter
 * interface that forwards to a UICCTextField renderer, and the input-method flags that renderer
 * raises. The widget itself keeps only what the renderer does not hold: touch-area size, the
 * listener, font name, size and kind, the password style text and the layout dirty flag.
 */
#pragma once

#include <functional>
#include <string>

#include "text/Label.h"
#include "ui/Widget.h"

namespace kiln::ui {

class UICCTextField;

// A single-field text input: a tap opens the keyboard over the field, and the
// renderer's recorded input events reach the listener once per frame.
class TextField : public Widget {
public:
    // Values start at 0 and are passed as an int to the second callback in fireEvent.
    enum class EventType { ATTACH_WITH_IME = 0, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    static Ref* createInstance();

    void setTouchSize(const Size& size);
    Size getTouchSize() const { return Size(_touchWidth, _touchHeight); }
    void setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }
    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const;
    const Color4B& getPlaceHolderColor() const;
    void setPlaceHolderColor(const Color3B& color);
    void setPlaceHolderColor(const Color4B& color);
    void setTextColor(const Color4B& textColor);
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    // Called when a touch misses the widget, and closes the keyboard; subclasses may override it.
    virtual void didNotSelectSelf();
    void setString(const std::string& text);
    const std::string& getString() const;
    int getStringLength() const;
    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const;
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const;
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const { return _passwordStyleText.c_str(); }
    // These four flag pairs read and write the renderer's event flags; update clears each flag
    // after reporting it.
    bool getAttachWithIME() const;
    void setAttachWithIME(bool attach);
    bool getDetachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getInsertText() const;
    void setInsertText(bool insertText);
    bool getDeleteBackward() const;
    void setDeleteBackward(bool deleteBackward);
    void addEventListener(const ccTextFieldCallback& callback);
    void setTextAreaSize(const Size& size);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setTextVerticalAlignment(TextVAlignment alignment);
    void attachWithIME();

    bool onTouchBegan(Touch* touch, Event* unusedEvent) override;
    bool hitTest(const Vec2& pt) override;
    void update(float dt) override;
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;
    void onEnter() override;
    bool init() override;

protected:
    TextField();
    ~TextField() override;

    void initRenderer() override;
    void onProtectedChildRemoved(Node* child) override;
    void attachWithIMEEvent();
    void detachWithIMEEvent();
    void insertTextEvent();
    void deleteBackwardEvent();
    void fireEvent(EventType type);
    void onSizeChanged() override;
    void adaptRenderers() override;
    void textfieldRendererScaleChangedWithSize();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    UICCTextField* _textFieldRenderer = nullptr;
    // Touch rectangle size, used by hitTest only while _useTouchArea is true.
    float _touchWidth = 0.0f;
    float _touchHeight = 0.0f;
    bool _useTouchArea = false;
    ccTextFieldCallback _eventCallback;
    std::string _passwordStyleText;
    bool _textFieldRendererAdaptDirty = true;
    // The name last passed to setFontName; clones copy it to rebuild the font.
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    // Set by setFontName according to whether the name is an existing file; setFontSize uses it to
    // pick the system or TTF path.
    enum class FontType { SYSTEM = 0, TTF };
    FontType _fontType = FontType::SYSTEM;
};

} // namespace kiln::ui
