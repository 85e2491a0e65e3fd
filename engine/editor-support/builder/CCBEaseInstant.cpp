/*
 * Adapts keyframe easing to engine actions. CCBEaseInstant wraps an action so that any update
 * jumps it straight to its end state, giving keys that snap instead of interpolating, while
 * getEaseAction maps a keyframe's easing type to the matching ease wrapper around one segment's
 * action.
 */
#include "editor-support/builder/CCBEaseInstant.h"

#include <new>

#include "actions/EaseBack.h"
#include "actions/EaseBounce.h"
#include "actions/EaseElastic.h"
#include "actions/EaseRateAction.h"
#include "actions/Sequence.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "editor-support/builder/CCBSequence.h"

namespace kilnbuilder {

CCBEaseInstant* CCBEaseInstant::create(kiln::ActionInterval* action) {
    return kiln::createAutoreleased(new (std::nothrow) CCBEaseInstant(), &CCBEaseInstant::initWithAction, action);
}

// A copy wraps a clone or reverse of the inner action; without an inner action the result is null.
CCBEaseInstant* CCBEaseInstant::clone() const { return _inner != nullptr ? create(_inner->clone()) : nullptr; }

CCBEaseInstant* CCBEaseInstant::reverse() const { return _inner != nullptr ? create(_inner->reverse()) : nullptr; }

void CCBEaseInstant::update(float t) {
    if (_inner != nullptr) {
        // Any progress from 0 upward, including the first update at 0, applies the inner action's
        // end state; only a negative t gives its start.
        _inner->update(t < 0 ? 0.0f : 1.0f);
    }
}

kiln::ActionInterval* getEaseAction(kiln::ActionInterval* action, int easingType, float easingOption) {
    if (action == nullptr || dynamic_cast<kiln::Sequence*>(action) != nullptr) {
        // Step segments (visibility, frames) keep their own timing.
        return action;
    }
    using E = CCBKeyframe::EasingType;
    // The easing option is passed only to the cubic and elastic variants, and the bounce and back
    // variants take none; LINEAR returns the action unwrapped.
    switch (static_cast<E>(easingType)) {
    case E::INSTANT:
        return CCBEaseInstant::create(action);
    case E::LINEAR:
        return action;
    case E::CUBIC_IN:
        return kiln::EaseIn::create(action, easingOption);
    case E::CUBIC_OUT:
        return kiln::EaseOut::create(action, easingOption);
    case E::CUBIC_INOUT:
        return kiln::EaseInOut::create(action, easingOption);
    case E::ELASTIC_IN:
        return kiln::EaseElasticIn::create(action, easingOption);
    case E::ELASTIC_OUT:
        return kiln::EaseElasticOut::create(action, easingOption);
    case E::ELASTIC_INOUT:
        return kiln::EaseElasticInOut::create(action, easingOption);
    case E::BOUNCE_IN:
        return kiln::EaseBounceIn::create(action);
    case E::BOUNCE_OUT:
        return kiln::EaseBounceOut::create(action);
    case E::BOUNCE_INOUT:
        return kiln::EaseBounceInOut::create(action);
    case E::BACK_IN:
        return kiln::EaseBackIn::create(action);
    case E::BACK_OUT:
        return kiln::EaseBackOut::create(action);
    case E::BACK_INOUT:
        return kiln::EaseBackInOut::create(action);
    }
    // An integer matching no case falls out of the switch, is logged and leaves the action
    // unwrapped.
    kiln::log("CCBReader: Unkown easing type %d", easingType);
    return action;
}

} // namespace kilnbuilder
