/*
 * Top-edge slide-in with the in scene drawn under the out scene. The base onEnter calls initScenes
 * and action(), so these overrides only set where the in scene starts and how far both scenes
 * move.
 */
#include "director/TransitionSlideInT.h"

#include <new>

#include "actions/MoveBy.h"
#include "director/Director.h"

namespace kiln {

TransitionSlideInT* TransitionSlideInT::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionSlideInT();
    if (transition && transition->initWithDuration(t, scene)) {
        transition->autorelease();
        return transition;
    }
    // delete on a null pointer does nothing, so failed allocation and failed setup both return
    // null.
    delete transition;
    return nullptr;
}

void TransitionSlideInT::sceneOrder() { _isInSceneOnTop = false; }

void TransitionSlideInT::initScenes() {
    Size size = Director::getInstance()->getWinSize();
    // On a 640-high window the in scene starts at y = 639.5 and action() moves it down 639.5 to y
    // = 0.
    _inScene->setPosition(0.0f, size.height - kSlideAdjust);
}

ActionInterval* TransitionSlideInT::action() {
    Size size = Director::getInstance()->getWinSize();
    return MoveBy::create(_duration, Vec2(0.0f, -(size.height - kSlideAdjust)));
}

}  // namespace kiln
