/*
 * Scales the out scene down while the in scene grows from almost nothing. Both changes ease out at
 * rate 2 over the full duration. Only the out scene's sequence calls finish afterwards.
 */
#include "director/TransitionShrinkGrow.h"

#include <new>

#include "actions/CallFunc.h"
#include "actions/EaseRateAction.h"
#include "actions/ScaleTo.h"
#include "actions/Sequence.h"
#include "core/CreateAutoreleased.h"

namespace kiln {

TransitionShrinkGrow* TransitionShrinkGrow::create(float t, Scene* scene) {
    return createAutoreleased(
        new (std::nothrow) TransitionShrinkGrow(),
        [&](TransitionShrinkGrow* transition) { return transition->initWithDuration(t, scene); });
}

void TransitionShrinkGrow::onEnter() {
    TransitionScene::onEnter();
    if (!_inScene || !_outScene) {
        return;
    }
    // The in scene grows about a point two thirds across it, and the out scene shrinks toward a
    // point one third across it.
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(2.0f / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1.0f / 3.0f, 0.5f));

    ActionInterval* scaleOut = ScaleTo::create(_duration, 0.01f);
    ActionInterval* scaleIn = ScaleTo::create(_duration, 1.0f);
    runOwnAction(_inScene, easeActionWithAction(scaleIn));
    // Both actions last _duration, so finish comes as the in scene reaches scale 1.
    runOwnAction(_outScene, Sequence::create(easeActionWithAction(scaleOut), CallFunc::create([this]() { finish(); }), nullptr));
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

}  // namespace kiln
