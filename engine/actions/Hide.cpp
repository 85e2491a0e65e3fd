/*
 * An instant action whose update hides its target, reversed by Show.
 */
#include "actions/Hide.h"

#include <new>

#include "actions/Show.h"
#include "scene/Node.h"

namespace kiln {

Hide* Hide::create() {
    // Allocation failure gives null instead of throwing, and only a made action is autoreleased.
    auto* action = new (std::nothrow) Hide();
    if (action) {
        action->autorelease();
    }
    return action;
}

void Hide::update(float) {
    if (_target) {
        _target->setVisible(false);
    }
}

Hide* Hide::clone() const { return create(); }

ActionInstant* Hide::reverse() const { return Show::create(); }

}  // namespace kiln
