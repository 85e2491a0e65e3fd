/*
 * Turns per-frame deltas into clamped progress. Each step adds the delta to the elapsed time,
 * except the first step after an init or a start. It then passes elapsed divided by duration, kept
 * within 0..1, to update.
 */
#include "actions/ActionInterval.h"

#include <cfloat>

namespace kiln {

bool ActionInterval::initWithDuration(float d) {
    _duration = d == 0.0f ? FLT_EPSILON : d;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

// True once the elapsed time reaches the stored duration.
bool ActionInterval::isDone() const { return _elapsed >= _duration; }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    // With a duration of 2, an elapsed time of 0.5 gives 0.25 and an elapsed time of 2.1 gives 1.
    float divisor = _duration < FLT_EPSILON ? FLT_EPSILON : _duration;
    float ratio = _elapsed / divisor;
    float progress;
    // Written so that a ratio that is not a number reports the end.
    if (!(ratio < 1.0f)) {
        progress = 1.0f;
    } else if (ratio <= 0.0f) {
        progress = 0.0f;
    } else {
        progress = ratio;
    }
    update(progress);
}

}  // namespace kiln
