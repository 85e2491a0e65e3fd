#include "scene/Action.h"

#include "core/StringUtils.h"

namespace kiln {

std::string Action::description() const { return StringUtils::format("<Action | Tag = %d", _tag); }

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
    ++_runSerial;
}

void Action::interruptRun() {
    ++_runSerial;
    // A walk of its own rather than a recursion: a long sequence is a chain
    // of as many nested pairs.
    std::vector<Action*> pending;
    appendParts(pending);
    while (!pending.empty()) {
        Action* part = pending.back();
        pending.pop_back();
        if (part == nullptr) {
            // A container made without its parts.
            continue;
        }
        ++part->_runSerial;
        part->appendParts(pending);
    }
}

void Action::stop() { _target = nullptr; }

}  // namespace kiln
