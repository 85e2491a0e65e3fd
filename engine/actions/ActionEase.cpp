/*
 * Base of the eased actions: it takes its inner action's duration, retains that action, and
 * forwards start, stop and update to it with the progress unchanged.
 */
#include "actions/ActionEase.h"

#include "core/Log.h"

namespace kiln {

ActionEase::~ActionEase() { KILN_SAFE_RELEASE(_inner); }

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) {
        log("ActionEase: no inner action");
        return false;
    }
    ActionInterval::initWithDuration(action->getDuration());
    // When the same action is passed again, no retain or release is done. The new action is
    // retained before the old one is released.
    if (action != _inner) {
        action->retain();
        KILN_SAFE_RELEASE(_inner);
        _inner = action;
    }
    return true;
}

ActionInterval* ActionEase::getInnerAction() { return _inner; }

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action stops before this action drops its own target.
    _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) { _inner->update(t); }

void ActionEase::appendParts(std::vector<Action*>& parts) const { parts.push_back(_inner); }

}  // namespace kiln
