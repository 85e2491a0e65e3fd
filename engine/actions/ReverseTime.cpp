/*
 * Implements a wrapper that runs a held action with time mirrored: each update passes 1 - t to it,
 * and start and stop are forwarded straight through. create stores a clone of its argument rather
 * than the argument itself.
 */
#include "actions/ReverseTime.h"

#include <new>

#include "actions/Sequence.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"

namespace kiln {

ReverseTime* ReverseTime::create(FiniteTimeAction* action) {
    // A null action, or one whose clone comes back null, yields null.
    FiniteTimeAction* copy = action ? action->clone() : nullptr;
    if (!copy) {
        log("ReverseTime::create: no action to reverse");
        return nullptr;
    }
    return createAutoreleased(new (std::nothrow) ReverseTime(),
                              [&](ReverseTime* reverse) { return reverse->initWithAction(copy); });
}

ReverseTime::~ReverseTime() { KILN_SAFE_RELEASE(_other); }

bool ReverseTime::initWithAction(FiniteTimeAction* action) {
    // Passing the action already held returns true without touching the duration or the reference
    // counts.
    if (!action || action == _other) {
        return action != nullptr;
    }
    initWithDuration(action->getDuration());
    action->retain();
    KILN_SAFE_RELEASE(_other);
    _other = action;
    return true;
}

ReverseTime* ReverseTime::clone() const { return create(_other); }

ActionInterval* ReverseTime::reverse() const {
    FiniteTimeAction* copy = _other->clone();
    if (auto* interval = dynamic_cast<ActionInterval*>(copy)) {
        return interval;
    }
    return Sequence::create(copy, static_cast<FiniteTimeAction*>(nullptr));
}

void ReverseTime::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _other->startWithTarget(target);
}

void ReverseTime::stop() {
    _other->stop();
    ActionInterval::stop();
}

// For example, t = 0.25 drives the held action at 0.75.
void ReverseTime::update(float t) { _other->update(1.0f - t); }

void ReverseTime::appendParts(std::vector<Action*>& parts) const { parts.push_back(_other); }

}  // namespace kiln
