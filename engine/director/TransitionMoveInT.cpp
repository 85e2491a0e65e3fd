/*
 * Moves the in scene in from the top by starting it one window height above the origin.
 */
#include "director/TransitionMoveInT.h"

#include <new>

#include "director/Director.h"

namespace kiln {

TransitionMoveInT* TransitionMoveInT::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionMoveInT();
    // Null on failed allocation or init; the failed object is deleted.
    if (transition && transition->initWithDuration(t, scene)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

void TransitionMoveInT::initScenes() {
    Size size = Director::getInstance()->getWinSize();
    // For example, a 640-high window starts it at y = 640.
    _inScene->setPosition(0.0f, size.height);
}

}  // namespace kiln
