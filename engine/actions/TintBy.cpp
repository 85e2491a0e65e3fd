/*
 * Animates a node's colour by adding signed per-channel deltas, scaled by progress t, to the
 * colour read when the action starts. channel() clamps each result into 0..255. create allocates
 * and autoreleases the action through createAutoreleased, and initWithDuration stores the deltas.
 * startWithTarget must run before update so that the start colour is captured.
 */
#include "actions/TintBy.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Types.h"
#include "scene/Node.h"

namespace kiln {

namespace {

// Clamped rather than wrapped: red 200 tinted by +100 stays at 255 instead of
// turning dark.
uint8_t channel(int16_t from, int16_t delta, float t) {
    float value = static_cast<float>(from) + static_cast<float>(delta) * t;
    // The negated test also sends NaN to 0.
    if (!(value > 0.0f)) {
        return 0;
    }
    // Truncates: from 100, a delta of -61 at t 0.5 gives 69.5, which is stored as 69.
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

}  // namespace

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    return createAutoreleased(new (std::nothrow) TintBy(), [&](TintBy* action) {
        return action->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue);
    });
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    ActionInterval::initWithDuration(duration);
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const { return create(_duration, _deltaR, _deltaG, _deltaB); }

TintBy* TintBy::reverse() const {
    return create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                  static_cast<int16_t>(-_deltaB));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Without a target the previous start colour stays, and update does nothing in that case
    // anyway.
    if (target) {
        const Color3B& color = target->getColor();
        _fromR = color.r;
        _fromG = color.g;
        _fromB = color.b;
    }
}

void TintBy::update(float t) {
    if (!_target) {
        return;
    }
    _target->setColor(Color3B(channel(_fromR, _deltaR, t), channel(_fromG, _deltaG, t), channel(_fromB, _deltaB, t)));
}

}  // namespace kiln
