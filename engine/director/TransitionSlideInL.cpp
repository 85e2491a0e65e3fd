/*
 * Implements the left-edge slide-in. onEnter places the in scene one window width, less half a
 * point, to the left, then moves both scenes right by that same distance with ease-out. The out
 * scene's sequence then calls finish. Other edges override initScenes, action and sceneOrder.
 */
#include "director/TransitionSlideInL.h"

#include <new>

#include "actions/CallFunc.h"
#include "actions/EaseOut.h"
#include "actions/MoveBy.h"
#include "actions/Sequence.h"
#include "director/Director.h"

namespace kiln {

TransitionSlideInL* TransitionSlideInL::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionSlideInL();
    if (transition && transition->initWithDuration(t, scene)) {
        transition->autorelease();
        return transition;
    }
    // delete on a null pointer does nothing, so failed allocation and failed setup both return
    // null.
    delete transition;
    return nullptr;
}

void TransitionSlideInL::onEnter() {
    TransitionScene::onEnter();
    if (!_inScene || !_outScene) {
        return;
    }
    initScenes();
    // action() is called twice so each scene gets an action object of its own.
    ActionInterval* in = action();
    ActionInterval* out = action();
    ActionInterval* inAction = easeActionWithAction(in);
    auto* outAction = Sequence::create(easeActionWithAction(out), CallFunc::create([this]() { finish(); }), nullptr);
    // These actions run on the scenes through runAction directly, not through runOwnAction.
    _inScene->runAction(inAction);
    _outScene->runAction(outAction);
}

void TransitionSlideInL::sceneOrder() { _isInSceneOnTop = false; }

void TransitionSlideInL::initScenes() {
    // Half a point of overlap hides the seam between the two scenes.
    _inScene->setPosition(-(Director::getInstance()->getWinSize().width - kSlideAdjust), 0.0f);
}

ActionInterval* TransitionSlideInL::action() {
    // On a 960-wide window this moves by (959.5, 0), taking the in scene from x = -959.5 to 0.
    return MoveBy::create(_duration, Vec2(Director::getInstance()->getWinSize().width - kSlideAdjust, 0.0f));
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

}  // namespace kiln
