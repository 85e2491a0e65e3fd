#include "scene/Action.h"

#include "core/StringUtils.h"

namespace kiln {

std::string Action::description() const { return StringUtils::format("<Action | Tag = %d", _tag); }

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

void Action::stop() { _target = nullptr; }

}  // namespace kiln
