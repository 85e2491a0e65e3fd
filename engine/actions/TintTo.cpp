/*
 * Animates a node's colour from the colour read at start to a fixed target colour. Each channel is
 * mixed linearly by progress t and clamped through channel(). create allocates and autoreleases
 * the action, and startWithTarget must run before update to capture the start colour.
 */
#include "actions/TintTo.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

namespace {

// Truncated, then held inside a channel so an overshooting ease cannot wrap.
uint8_t channel(float value) {
    // NaN also falls to 0 here.
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

}  // namespace

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return createAutoreleased(new (std::nothrow) TintTo(), [&](TintTo* action) {
        return action->initWithDuration(duration, red, green, blue);
    });
}

TintTo* TintTo::create(float duration, const Color3B& color) { return create(duration, color.r, color.g, color.b); }

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const { return create(_duration, _to.r, _to.g, _to.b); }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        _from = target->getColor();
    }
}

void TintTo::update(float t) {
    if (!_target) {
        return;
    }
    auto mix = [t](uint8_t from, uint8_t to) {
        // to - from is computed as int, so going from 200 to 50 gives -150 and, at t 0.5, the
        // value 125.
        return channel(static_cast<float>(from) + static_cast<float>(to - from) * t);
    };
    _target->setColor(Color3B(mix(_from.r, _to.r), mix(_from.g, _to.g), mix(_from.b, _to.b)));
}

}  // namespace kiln
