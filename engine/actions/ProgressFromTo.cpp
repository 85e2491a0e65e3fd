/*
 * Implements a progress action whose two end percentages are fixed at creation, so clone and
 * reverse build new actions from the stored values alone, and each update writes the interpolated
 * value to a ProgressTimer target.
 */
#include "actions/ProgressFromTo.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/ProgressTimer.h"

namespace kiln {

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    return createAutoreleased(new (std::nothrow) ProgressFromTo(), [&](ProgressFromTo* action) {
        return action->initWithDuration(duration, fromPercentage, toPercentage);
    });
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage) {
    ActionInterval::initWithDuration(duration);
    _from = fromPercentage;
    _to = toPercentage;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const { return create(_duration, _from, _to); }

// Swapping the ends plays the same range backwards, e.g. 20 to 80 becomes 80 to 20 over the same
// duration.
ProgressFromTo* ProgressFromTo::reverse() const { return create(_duration, _to, _from); }

void ProgressFromTo::startWithTarget(Node* target) { ActionInterval::startWithTarget(target); }

void ProgressFromTo::update(float t) {
    // A target that is not a ProgressTimer is left untouched.
    auto* timer = dynamic_cast<ProgressTimer*>(_target);
    if (timer) {
        timer->setPercentage(_from + (_to - _from) * t);
    }
}

}  // namespace kiln
