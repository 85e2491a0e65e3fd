/*
 * Right-edge slide-in with the in scene drawn on top. The base onEnter calls initScenes and
 * action(), so these overrides only set where the in scene starts and how far both scenes move.
 */
#include "director/TransitionSlideInR.h"

#include <new>

#include "actions/MoveBy.h"
#include "director/Director.h"

namespace kiln {

TransitionSlideInR* TransitionSlideInR::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionSlideInR();
    if (transition && transition->initWithDuration(t, scene)) {
        transition->autorelease();
        return transition;
    }
    // delete on a null pointer does nothing, so failed allocation and failed setup both return
    // null.
    delete transition;
    return nullptr;
}

void TransitionSlideInR::sceneOrder() { _isInSceneOnTop = true; }

void TransitionSlideInR::initScenes() {
    Size size = Director::getInstance()->getWinSize();
    // On a 960-wide window the in scene starts at x = 959.5 and action() moves it left 959.5 to x
    // = 0.
    _inScene->setPosition(size.width - kSlideAdjust, 0.0f);
}

ActionInterval* TransitionSlideInR::action() {
    Size size = Director::getInstance()->getWinSize();
    return MoveBy::create(_duration, Vec2(-(size.width - kSlideAdjust), 0.0f));
}

}  // namespace kiln
