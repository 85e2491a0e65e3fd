#pragma once

#include <cstddef>
#include <string>

namespace kiln {

class IMEDelegate;
struct IMEKeyboardNotificationInfo;

// Routes platform keyboard text to the one attached receiver and keyboard
// show/hide notices to every receiver. Main thread only.
class IMEDispatcher {
public:
    static IMEDispatcher* sharedDispatcher();

    // Newest first; a receiver already known is not added twice.
    void addDelegate(IMEDelegate* delegate);
    void removeDelegate(IMEDelegate* delegate);
    bool attachDelegateWithIME(IMEDelegate* delegate);
    // The receiver stays attached after a successful detach, so the keyboard
    // can still hand it the edited text when it closes.
    bool detachDelegateWithIME(IMEDelegate* delegate);

    void dispatchInsertText(const char* text, size_t len);
    void setContentText(const char* text, size_t len);
    void dispatchDeleteBackward();
    const std::string& getContentText();

    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    bool isAnyDelegateAttachedWithIME() const;
    IMEDelegate* getAttachedDelegate() const;

private:
    IMEDispatcher();
    ~IMEDispatcher();
    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

    bool isKnown(IMEDelegate* delegate) const;
    template <typename Hook>
    void notifyAll(Hook hook, IMEKeyboardNotificationInfo& info);

    class Impl;
    Impl* _impl;
};

} // namespace kiln
