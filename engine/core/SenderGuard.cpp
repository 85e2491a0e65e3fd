#include "core/SenderGuard.h"

#include "core/Ref.h"
#include "core/ScriptCallScope.h"

namespace kiln {

SenderGuard::SenderGuard(Ref* sender) : _sender(sender) { _sender->retain(); }

SenderGuard::~SenderGuard() {
    // While a scope is open, a release that drops the last reference defers
    // the delete to the drain instead of deleting here.
    ScriptCallScope deferring;
    _sender->release();
}

} // namespace kiln
