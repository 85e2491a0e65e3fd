#include "core/IMEDispatcher.h"

#include <algorithm>
#include <list>
#include <vector>

#include "core/IMEDelegate.h"

namespace kiln {

class IMEDispatcher::Impl {
public:
    std::list<IMEDelegate*> delegates;  // newest first, not owned
    IMEDelegate* attached = nullptr;
    // The attached receiver has detached: it still gets late text, but it
    // holds the keyboard no more, so it is not asked to let go again.
    bool attachedLetGo = false;
};

IMEDispatcher::IMEDispatcher() : _impl(new Impl()) {}

IMEDispatcher::~IMEDispatcher() { delete _impl; }

IMEDispatcher* IMEDispatcher::sharedDispatcher() {
    // Never destroyed: receivers with static storage may still leave it while
    // the process exits, in any order.
    static IMEDispatcher* instance = new IMEDispatcher();
    return instance;
}

bool IMEDispatcher::isKnown(IMEDelegate* delegate) const {
    return std::find(_impl->delegates.begin(), _impl->delegates.end(), delegate) != _impl->delegates.end();
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (!delegate || isKnown(delegate)) {
        return;
    }
    _impl->delegates.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    if (!delegate || !isKnown(delegate)) {
        return;
    }
    if (_impl->attached == delegate) {
        _impl->attached = nullptr;
        _impl->attachedLetGo = false;
    }
    _impl->delegates.remove(delegate);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || !isKnown(delegate)) {
        return false;
    }
    IMEDelegate* old = _impl->attached;
    if (old == delegate && !_impl->attachedLetGo) {
        // Attached already: a second tap on a field neither detaches nor
        // attaches it again.
        return true;
    }
    if (old && !_impl->attachedLetGo) {
        if (!old->canDetachWithIME() || !delegate->canAttachWithIME()) {
            return false;
        }
        _impl->attached = nullptr;
        old->didDetachWithIME();
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }
    _impl->attached = delegate;
    _impl->attachedLetGo = false;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || _impl->attached != delegate || _impl->attachedLetGo) {
        return false;
    }
    if (!delegate->canDetachWithIME()) {
        return false;
    }
    _impl->attachedLetGo = true;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t len) {
    if (!text || len == 0) {
        return;
    }
    if (_impl->attached) {
        _impl->attached->insertText(text, len);
    }
}

void IMEDispatcher::setContentText(const char* text, size_t len) {
    if (_impl->attached) {
        _impl->attached->setContentText(text, len);
    }
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_impl->attached) {
        _impl->attached->deleteBackward();
    }
}

const std::string& IMEDispatcher::getContentText() {
    return _impl->attached ? _impl->attached->getContentText() : STD_STRING_EMPTY;
}

bool IMEDispatcher::isAnyDelegateAttachedWithIME() const { return _impl->attached != nullptr; }

IMEDelegate* IMEDispatcher::getAttachedDelegate() const { return _impl->attached; }

template <typename Hook>
void IMEDispatcher::notifyAll(Hook hook, IMEKeyboardNotificationInfo& info) {
    // A hook may destroy receivers (closing a dialog, say): walk a snapshot and
    // skip those gone meanwhile.
    const std::vector<IMEDelegate*> snapshot(_impl->delegates.begin(), _impl->delegates.end());
    for (IMEDelegate* delegate : snapshot) {
        if (isKnown(delegate)) {
            (delegate->*hook)(info);
        }
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardWillShow, info);
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardDidShow, info);
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardWillHide, info);
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardDidHide, info);
}

} // namespace kiln
