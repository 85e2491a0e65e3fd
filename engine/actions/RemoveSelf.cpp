/*
 * Implements an instant action that detaches its target from its parent when updated, passing
 * along the cleanup flag; clone and reverse both produce an action with the same flag.
 */
#include "actions/RemoveSelf.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return createAutoreleased(new (std::nothrow) RemoveSelf(),
                              [&](RemoveSelf* action) { return action->init(cleanup); });
}

bool RemoveSelf::init(bool cleanup) {
    _isNeedCleanUp = cleanup;
    return true;
}

void RemoveSelf::update(float) {
    if (_target) {
        _target->removeFromParentAndCleanup(_isNeedCleanUp);
    }
}

RemoveSelf* RemoveSelf::clone() const { return create(_isNeedCleanUp); }

RemoveSelf* RemoveSelf::reverse() const { return create(_isNeedCleanUp); }

}  // namespace kiln
