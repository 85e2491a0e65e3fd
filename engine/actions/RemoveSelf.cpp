#include "actions/RemoveSelf.h"

#include <new>

#include "scene/Node.h"

namespace kiln {

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* action = new (std::nothrow) RemoveSelf();
    if (action && action->init(cleanup)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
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
