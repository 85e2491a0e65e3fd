/*
 * Each receiver joins the shared dispatcher when constructed and leaves it when destroyed. Attach
 * and detach only forward this receiver to the dispatcher.
 */
#include "core/IMEDelegate.h"

#include "core/IMEDispatcher.h"

namespace kiln {

IMEDelegate::IMEDelegate() { IMEDispatcher::sharedDispatcher()->addDelegate(this); }

IMEDelegate::~IMEDelegate() { IMEDispatcher::sharedDispatcher()->removeDelegate(this); }

bool IMEDelegate::attachWithIME() { return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this); }

bool IMEDelegate::detachWithIME() { return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this); }

} // namespace kiln
