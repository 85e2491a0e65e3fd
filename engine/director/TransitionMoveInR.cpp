/*
 * Moves the in scene in from the right by starting it one window width to the right of the origin.
 */
#include "director/TransitionMoveInR.h"

#include <new>

#include "director/Director.h"

namespace kiln {

TransitionMoveInR* TransitionMoveInR::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionMoveInR();
    // Null on failed allocation or init; the failed object is deleted.
    if (transition && transition->initWithDuration(t, scene)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

void TransitionMoveInR::initScenes() {
    Size size = Director::getInstance()->getWinSize();
    // For example, a 960-wide window starts it at x = 960.
    _inScene->setPosition(size.width, 0.0f);
}

}  // namespace kiln
