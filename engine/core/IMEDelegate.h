#pragma once

#include <string>

#include "core/Geometry.h"
#include "core/Types.h"  // STD_STRING_EMPTY

namespace kiln {

// The platform keyboard's frame before and after it animates, in design points.
struct IMEKeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;  // seconds
};

// A receiver of keyboard text. It joins the text-input dispatcher for its whole
// life; only the attached receiver gets text. By default a receiver refuses to
// attach and to detach, so it must opt in.
class IMEDelegate {
public:
    virtual ~IMEDelegate();

    // Receiver classes override these two to also open or close the keyboard,
    // after calling the base versions.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class IMEDispatcher;

    IMEDelegate();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    // UTF-8 text and its length in bytes.
    virtual void insertText(const char* text, size_t len) {}
    virtual void setContentText(const char* text, size_t len) {}
    virtual void deleteBackward() {}
    virtual const std::string& getContentText() { return STD_STRING_EMPTY; }

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info) {}
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info) {}
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info) {}
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info) {}

private:
    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;
};

} // namespace kiln
