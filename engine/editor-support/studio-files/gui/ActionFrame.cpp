/*
 * Turns key frames of a UI action track into engine actions. Each frame kind builds an absolute
 * "to" action of the given duration toward its own value, then passes it through getEasingAction.
 * getEasingAction wraps the action according to the frame's easing number: -1 is a Bézier over the
 * stored parameters, 1 to 30 select fixed ease curves, and 0 or any other number leaves the action
 * plain. A rotation frame given a source rotation frame builds a relative turn instead of an
 * absolute one. The base frame builds nothing, and its null result passes through the easing step
 * unchanged.
 */
#include "editor-support/studio-files/gui/ActionFrame.h"

#include <cstdint>

#include "actions/ActionInterval.h"
#include "actions/EaseBack.h"
#include "actions/EaseBezierAction.h"
#include "actions/EaseBounce.h"
#include "actions/EaseCircleAction.h"
#include "actions/EaseCubicAction.h"
#include "actions/EaseElastic.h"
#include "actions/EaseExponential.h"
#include "actions/EaseQuadraticAction.h"
#include "actions/EaseQuarticAction.h"
#include "actions/EaseQuinticAction.h"
#include "actions/EaseSine.h"
#include "actions/FadeTo.h"
#include "actions/MoveTo.h"
#include "actions/RotateBy.h"
#include "actions/RotateTo.h"
#include "actions/ScaleTo.h"
#include "actions/TintTo.h"
#include "core/Log.h"

namespace kilnstudio {

using kiln::ActionInterval;

namespace {

// Easing type -1: a cubic Bézier over four control values.
constexpr int kEasingBezier = -1;
// The control values of the straight curve: they stand in for parameters a
// frame does not carry, so a short list never reads past its end.
constexpr float kLinearBezier[4] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};

} // namespace

ActionFrame::ActionFrame() = default;
ActionFrame::~ActionFrame() = default;

// The base kind logs and returns null.
ActionInterval* ActionFrame::getAction(float /*duration*/) {
    kiln::log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

// By default the source frame is ignored, and only rotation frames use it.
ActionInterval* ActionFrame::getAction(float duration, ActionFrame* /*srcFrame*/) { return getAction(duration); }

// The whole list is stored, but the Bézier case reads only the first four values.
void ActionFrame::setEasingParameter(const std::vector<float>& parameters) { _easingParameters = parameters; }

ActionInterval* ActionFrame::getEasingAction(ActionInterval* action) {
    // A null action stays null, so a failed create in a subclass needs no check of its own.
    if (!action) {
        return nullptr;
    }
    switch (_easingType) {
    case kEasingBezier: {
        auto* ease = kiln::EaseBezierAction::create(action);
        // If the ease wrapper cannot be made, the whole result is null.
        if (!ease) {
            return nullptr;
        }
        float p[4];
        for (size_t i = 0; i < 4; ++i) {
            // Missing control values come from the straight curve. For example, {0.2, 0.8} becomes
            // {0.2, 0.8, 2/3, 1}.
            p[i] = i < _easingParameters.size() ? _easingParameters[i] : kLinearBezier[i];
        }
        // A short list is only logged, and values past the fourth are ignored.
        if (_easingParameters.size() < 4) {
            kiln::log("ActionFrame: Bezier easing with %zu of 4 parameters; the rest follow a straight curve",
                      _easingParameters.size());
        }
        ease->setBezierParamer(p[0], p[1], p[2], p[3]);
        return ease;
    }
    case 0: return action;
    case 1: return kiln::EaseSineIn::create(action);
    case 2: return kiln::EaseSineOut::create(action);
    case 3: return kiln::EaseSineInOut::create(action);
    case 4: return kiln::EaseQuadraticActionIn::create(action);
    case 5: return kiln::EaseQuadraticActionOut::create(action);
    case 6: return kiln::EaseQuadraticActionInOut::create(action);
    case 7: return kiln::EaseCubicActionIn::create(action);
    case 8: return kiln::EaseCubicActionOut::create(action);
    case 9: return kiln::EaseCubicActionInOut::create(action);
    case 10: return kiln::EaseQuarticActionIn::create(action);
    case 11: return kiln::EaseQuarticActionOut::create(action);
    case 12: return kiln::EaseQuarticActionInOut::create(action);
    case 13: return kiln::EaseQuinticActionIn::create(action);
    case 14: return kiln::EaseQuinticActionOut::create(action);
    case 15: return kiln::EaseQuinticActionInOut::create(action);
    case 16: return kiln::EaseExponentialIn::create(action);
    case 17: return kiln::EaseExponentialOut::create(action);
    case 18: return kiln::EaseExponentialInOut::create(action);
    case 19: return kiln::EaseCircleActionIn::create(action);
    case 20: return kiln::EaseCircleActionOut::create(action);
    case 21: return kiln::EaseCircleActionInOut::create(action);
    case 22: return kiln::EaseElasticIn::create(action);
    case 23: return kiln::EaseElasticOut::create(action);
    case 24: return kiln::EaseElasticInOut::create(action);
    case 25: return kiln::EaseBackIn::create(action);
    case 26: return kiln::EaseBackOut::create(action);
    case 27: return kiln::EaseBackInOut::create(action);
    case 28: return kiln::EaseBounceIn::create(action);
    case 29: return kiln::EaseBounceOut::create(action);
    case 30: return kiln::EaseBounceInOut::create(action);
    // Unknown easing numbers are treated like 0.
    default: return action;
    }
}

// Each constructor records its kind in _frameType. The header's enum ties that value to the
// track's frame list index.
ActionMoveFrame::ActionMoveFrame() { _frameType = kKeyframeMove; }

ActionInterval* ActionMoveFrame::getAction(float duration) {
    // The move targets an absolute position, wherever the widget starts.
    return getEasingAction(kiln::MoveTo::create(duration, _position));
}

ActionScaleFrame::ActionScaleFrame() { _frameType = kKeyframeScale; }

ActionInterval* ActionScaleFrame::getAction(float duration) {
    return getEasingAction(kiln::ScaleTo::create(duration, _scaleX, _scaleY));
}

ActionRotationFrame::ActionRotationFrame() { _frameType = kKeyframeRotate; }

ActionInterval* ActionRotationFrame::getAction(float duration) {
    // Without a source frame the widget turns to the absolute angle.
    return getEasingAction(kiln::RotateTo::create(duration, _rotation));
}

ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame) {
    // A source frame of another kind falls back to the absolute turn.
    auto* source = dynamic_cast<ActionRotationFrame*>(srcFrame);
    if (!source) {
        return getAction(duration);
    }
    // For example, a source at 30 and this frame at 90 turn the widget by 60 from its current
    // angle.
    return getEasingAction(kiln::RotateBy::create(duration, _rotation - source->_rotation));
}

ActionFadeFrame::ActionFadeFrame() { _frameType = kKeyframeFade; }

ActionInterval* ActionFadeFrame::getAction(float duration) {
    // Opacities beyond a byte keep their low 8 bits, as the editor's files do.
    auto opacity = static_cast<uint8_t>(static_cast<int>(_opacity) & 0xff);
    // For example, an opacity of 300 becomes 300 & 0xff = 44, and -1 becomes 255.
    return getEasingAction(kiln::FadeTo::create(duration, opacity));
}

ActionTintFrame::ActionTintFrame() { _frameType = kKeyframeTint; }

ActionInterval* ActionTintFrame::getAction(float duration) {
    // Only r, g and b are tinted. Opacity is left to fade frames.
    return getEasingAction(kiln::TintTo::create(duration, _color.r, _color.g, _color.b));
}

} // namespace kilnstudio
