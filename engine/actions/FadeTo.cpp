#include "actions/FadeTo.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

namespace {

// Truncates toward zero and keeps the low 8 bits; values outside the int
// range (an overshooting ease) are pinned first so the conversion is defined.
uint8_t lowByte(float value) {
    if (!(value > -2147483520.0f)) {
        value = value != value ? 0.0f : -2147483520.0f;
    } else if (value > 2147483520.0f) {
        value = 2147483520.0f;
    }
    return static_cast<uint8_t>(static_cast<int>(value) & 0xff);
}

}  // namespace

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return createAutoreleased(new (std::nothrow) FadeTo(), [&](FadeTo* action) {
        return action->initWithDuration(duration, opacity);
    });
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const { return create(_duration, _toOpacity); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        _fromOpacity = target->getOpacity();
    }
}

void FadeTo::update(float t) {
    if (_target) {
        int span = static_cast<int>(_toOpacity) - static_cast<int>(_fromOpacity);
        _target->setOpacity(lowByte(static_cast<float>(_fromOpacity) + static_cast<float>(span) * t));
    }
}

}  // namespace kiln
