#pragma once

#include <string>

#include "core/Geometry.h"

namespace kiln {

class RenderView;

// Stand-in for the platform's hidden text field that takes the keyboard's
// input while a receiver of the text-input routing is attached. Each edit
// reaches the receiver as it is made (a letter as it is typed, a backspace as
// a deletion, return as a line feed the receiver turns into detaching); the
// field shows the receiver's text. Tests (and the window back end's text
// events) type into it.
class KeyboardTextField {
public:
    explicit KeyboardTextField(RenderView* owner) : _owner(owner) {}

    const std::string& getText() const { return _text; }
    // Sets the text without editing events (as the view itself does).
    void setText(const std::string& text) { _text = text; }

    // Typing: each call is one edit; asks the delegate first (which passes
    // it on), then sends the editing-changed action. Answers whether the edit
    // was taken; nothing is taken while the field is not first responder.
    bool typeText(const std::string& text);
    // Deletes the last character, as the backspace key does.
    bool deleteBackward();
    // The return key: the line feed goes to the receiver, never into the text.
    void pressReturn() { typeText("\n"); }

    bool isSecureTextEntry() const { return _secure; }
    void setSecureTextEntry(bool secure) { _secure = secure; }
    const Rect& getFrame() const { return _frame; }
    void setFrame(const Rect& frame) { _frame = frame; }
    float getFontSize() const { return _fontSize; }
    void setFontSize(float size) { _fontSize = size; }

    bool isInView() const { return _inView; }
    void setInView(bool inView) { _inView = inView; }
    bool isFirstResponder() const { return _firstResponder; }
    // Showing and hiding the keyboard through the owner's notifications.
    bool becomeFirstResponder();
    bool resignFirstResponder();

private:
    RenderView* _owner;
    std::string _text;
    bool _secure = false;
    Rect _frame{10, 10, 10, 10};
    float _fontSize = 20.0f;
    bool _inView = false;
    bool _firstResponder = false;
};

} // namespace kiln
