/*
 * Instant action that makes its target visible when updated; its clone is a new Show and its
 * reverse a Hide.
 */
#include "actions/Show.h"

#include <new>

#include "actions/Hide.h"
#include "scene/Node.h"

namespace kiln {

Show* Show::create() {
    auto* action = new (std::nothrow) Show();
    if (action) {
        action->autorelease();
    }
    return action;
}

void Show::update(float) {
    // A missing target turns the update into a no-op.
    if (_target) {
        _target->setVisible(true);
    }
}

Show* Show::clone() const { return create(); }

ActionInstant* Show::reverse() const { return Hide::create(); }

}  // namespace kiln
