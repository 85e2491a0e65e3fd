/*
 * Builds the empty filler action; create, clone and reverse each return a new autoreleased
 * instance, or null when nothrow allocation fails.
 */
#include "actions/ExtraAction.h"

#include <new>

namespace kiln {

ExtraAction* ExtraAction::create() {
    auto* action = new (std::nothrow) ExtraAction();
    if (action) {
        action->autorelease();
    }
    return action;
}

ExtraAction* ExtraAction::clone() const { return create(); }

ExtraAction* ExtraAction::reverse() const { return create(); }

}  // namespace kiln
