/*
 * An instant action that inverts its target's visible flag on update; clone and reverse both
 * return a new autoreleased toggle, as one flip undoes another.
 */
#include "actions/ToggleVisibility.h"

#include <new>

#include "scene/Node.h"

namespace kiln {

ToggleVisibility* ToggleVisibility::create() {
    auto* action = new (std::nothrow) ToggleVisibility();
    if (action) {
        action->autorelease();
    }
    return action;
}

void ToggleVisibility::update(float) {
    if (_target) {
        _target->setVisible(!_target->isVisible());
    }
}

ToggleVisibility* ToggleVisibility::clone() const { return create(); }

ActionInstant* ToggleVisibility::reverse() const { return ToggleVisibility::create(); }

}  // namespace kiln
