/*
 * Bottom-edge slide-in with the in scene drawn on top. The base onEnter calls initScenes and
 * action(), so these overrides only set where the in scene starts and how far both scenes move.
 */
#include "director/TransitionSlideInB.h"

#include <new>

#include "actions/MoveBy.h"
#include "director/Director.h"

namespace kiln {

TransitionSlideInB* TransitionSlideInB::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionSlideInB();
    if (transition && transition->initWithDuration(t, scene)) {
        transition->autorelease();
        return transition;
    }
    // delete on a null pointer does nothing, so failed allocation and failed setup both return
    // null.
    delete transition;
    return nullptr;
}

void TransitionSlideInB::sceneOrder() { _isInSceneOnTop = true; }

void TransitionSlideInB::initScenes() {
    Size size = Director::getInstance()->getWinSize();
    // On a 640-high window the in scene starts at y = -639.5 and action() moves it up 639.5 to y =
    // 0.
    _inScene->setPosition(0.0f, -(size.height - kSlideAdjust));
}

ActionInterval* TransitionSlideInB::action() {
    Size size = Director::getInstance()->getWinSize();
    return MoveBy::create(_duration, Vec2(0.0f, size.height - kSlideAdjust));
}

}  // namespace kiln
