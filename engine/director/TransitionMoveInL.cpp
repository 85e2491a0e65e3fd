/*
 * Slides the in scene from one window width left of the origin to the origin, eased out at rate 2,
 * and then finishes. Subclasses change only the start position through initScenes, and may change
 * the move or the easing through the two virtuals.
 */
#include "director/TransitionMoveInL.h"

#include <new>

#include "actions/CallFunc.h"
#include "actions/EaseOut.h"
#include "actions/MoveTo.h"
#include "actions/Sequence.h"
#include "director/Director.h"

namespace kiln {

TransitionMoveInL* TransitionMoveInL::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionMoveInL();
    // Null when allocation or init fails; a half-built object is deleted here rather than
    // autoreleased.
    if (transition && transition->initWithDuration(t, scene)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

void TransitionMoveInL::onEnter() {
    TransitionScene::onEnter();
    // Guard: both scenes are needed, because initScenes writes to the in scene.
    if (!_inScene || !_outScene) {
        return;
    }
    initScenes();
    ActionInterval* move = action();
    // finish sits after the eased move in the sequence, so the hand-over waits for the whole
    // duration.
    _inScene->runAction(Sequence::create(easeActionWithAction(move), CallFunc::create([this]() { finish(); }), nullptr));
}

ActionInterval* TransitionMoveInL::action() { return MoveTo::create(_duration, Vec2(0.0f, 0.0f)); }

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::initScenes() {
    // For example, a 960-wide window starts the in scene at x = -960.
    _inScene->setPosition(-Director::getInstance()->getWinSize().width, 0.0f);
}

}  // namespace kiln
