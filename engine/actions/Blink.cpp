/*
 * Hides and shows a node in equal time slices, one per blink; startWithTarget records the node's
 * visibility, and stop writes it back before the base stop runs.
 */
#include "actions/Blink.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "scene/Node.h"

namespace kiln {

Blink* Blink::create(float duration, int blinks) {
    return createAutoreleased(new (std::nothrow) Blink(), [&](Blink* action) {
        return action->initWithDuration(duration, blinks);
    });
}

bool Blink::initWithDuration(float duration, int blinks) {
    if (blinks < 0) {
        log("Blink: the number of blinks must not be negative (%d)", blinks);
        return false;
    }
    ActionInterval::initWithDuration(duration);
    _times = blinks;
    return true;
}

Blink* Blink::clone() const { return create(_duration, _times); }

Blink* Blink::reverse() const { return create(_duration, _times); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _originalState = target && target->isVisible();
}

void Blink::stop() {
    if (_target) {
        _target->setVisible(_originalState);
    }
    ActionInterval::stop();
}

void Blink::update(float t) {
    if (_target && !isDone()) {
        // With _times = 4 each slice is 0.25; at t = 0.3 the remainder 0.05 is under half a slice,
        // so the node is hidden, while at t = 0.4 the remainder 0.15 shows it.
        float slice = 1.0f / static_cast<float>(_times);
        float m = std::fmod(t, slice);
        _target->setVisible(m > slice / 2);
    }
}

}  // namespace kiln
