/*
 * Splits the duration into quarters. The out scene shrinks to half size, then jumps one window
 * width to the left. The in scene waits two quarters, jumps in from the right edge, grows back to
 * full size, and then calls finish.
 */
#include "director/TransitionJumpZoom.h"

#include <new>

#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/JumpBy.h"
#include "actions/ScaleTo.h"
#include "actions/Sequence.h"
#include "core/CreateAutoreleased.h"
#include "director/Director.h"

namespace kiln {

TransitionJumpZoom* TransitionJumpZoom::create(float t, Scene* scene) {
    return createAutoreleased(
        new (std::nothrow) TransitionJumpZoom(),
        [&](TransitionJumpZoom* transition) { return transition->initWithDuration(t, scene); });
}

void TransitionJumpZoom::onEnter() {
    TransitionScene::onEnter();
    if (!_inScene || !_outScene) {
        return;
    }
    Size size = Director::getInstance()->getWinSize();
    // Starts at half scale with its position at the right edge, where x equals the window width,
    // so the jump by minus that width lands it at x 0.
    _inScene->setScale(0.5f);
    _inScene->setPosition(size.width, 0.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    float quarter = _duration / 4;
    auto* jump = JumpBy::create(quarter, Vec2(-size.width, 0.0f), size.width / 4, 2);
    auto* jumpZoomOut = Sequence::create(ScaleTo::create(quarter, 0.5f), jump, nullptr);
    // Each scene runs its own copy of the jump: one action serves one target.
    auto* jumpZoomIn = Sequence::create(jump->clone(), ScaleTo::create(quarter, 1.0f), nullptr);
    runOwnAction(_outScene, jumpZoomOut);
    runOwnAction(_inScene, Sequence::create(DelayTime::create(_duration / 2), jumpZoomIn, CallFunc::create([this]() { finish(); }), nullptr));
}

}  // namespace kiln
