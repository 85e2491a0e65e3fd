/*
 * Moves the in scene in from the bottom by starting it one window height below the origin; the
 * inherited onEnter then eases it up.
 */
#include "director/TransitionMoveInB.h"

#include <new>

#include "director/Director.h"

namespace kiln {

// Returns null when allocation or initWithDuration fails, and deletes the object instead of
// autoreleasing it.
TransitionMoveInB* TransitionMoveInB::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionMoveInB();
    if (transition && transition->initWithDuration(t, scene)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

void TransitionMoveInB::initScenes() {
    Size size = Director::getInstance()->getWinSize();
    _inScene->setPosition(0.0f, -size.height);
}

}  // namespace kiln
