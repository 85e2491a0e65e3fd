/*
 * Base action behaviour: a tag-only description, and start and stop calls that set and clear the
 * targets.
 */
#include "actions/Action.h"

#include <cstdio>

namespace kiln {

std::string Action::description() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<Action | Tag = %d", _tag);
    return text;
}

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

// Only the working target is cleared; the original target stays set.
void Action::stop() { _target = nullptr; }

}  // namespace kiln
