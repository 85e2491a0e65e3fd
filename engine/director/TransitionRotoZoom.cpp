/*
 * The out scene shrinks to scale 0.001 while turning 720 degrees over the first half of the
 * duration, and then waits. The in scene runs the reverse of that sequence and then calls finish.
 */
#include "director/TransitionRotoZoom.h"

#include <new>

#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/RotateBy.h"
#include "actions/ScaleBy.h"
#include "actions/Sequence.h"
#include "actions/Spawn.h"
#include "core/CreateAutoreleased.h"

namespace kiln {

TransitionRotoZoom* TransitionRotoZoom::create(float t, Scene* scene) {
    return createAutoreleased(
        new (std::nothrow) TransitionRotoZoom(),
        [&](TransitionRotoZoom* transition) { return transition->initWithDuration(t, scene); });
}

void TransitionRotoZoom::onEnter() {
    TransitionScene::onEnter();
    // Both scenes are needed, because both are scaled and given actions.
    if (!_inScene || !_outScene) {
        return;
    }
    // The in scene starts at the scale the out scene ends at, so it is not seen at full size
    // before its own motion.
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    // Centred anchors make both scenes scale and turn about their middles.
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    // For example, a 2 s transition gives 1 s of shrinking and turning and a 1 s wait.
    float half = _duration / 2;
    auto* rotoZoom = Sequence::create(
        Spawn::create(ScaleBy::create(half, 0.001f), RotateBy::create(half, 720.0f), nullptr),
        DelayTime::create(half), nullptr);
    runOwnAction(_outScene, rotoZoom);
    // The finish callback follows the reversed sequence, so the hand-over waits for the in scene's
    // motion to end.
    runOwnAction(_inScene, Sequence::create(rotoZoom->reverse(), CallFunc::create([this]() { finish(); }), nullptr));
}

}  // namespace kiln
