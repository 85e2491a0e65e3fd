/*
 * Implements a progress action that reads the ProgressTimer's current percentage at start and
 * interpolates from it to a fixed target; clone keeps only the target, so each run starts from
 * wherever the timer is.
 */
#include "actions/ProgressTo.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/ProgressTimer.h"

namespace kiln {

ProgressTo* ProgressTo::create(float duration, float percent) {
    return createAutoreleased(new (std::nothrow) ProgressTo(), [&](ProgressTo* action) {
        return action->initWithDuration(duration, percent);
    });
}

bool ProgressTo::initWithDuration(float duration, float percent) {
    ActionInterval::initWithDuration(duration);
    _to = percent;
    return true;
}

ProgressTo* ProgressTo::clone() const { return create(_duration, _to); }

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    // A target that is not a timer gives a start of 0; update then writes nothing anyway.
    _from = timer ? timer->getPercentage() : 0.0f;
}

void ProgressTo::update(float t) {
    auto* timer = dynamic_cast<ProgressTimer*>(_target);
    if (timer) {
        timer->setPercentage(_from + (_to - _from) * t);
    }
}

}  // namespace kiln
