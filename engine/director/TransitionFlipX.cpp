/*
 * create autoreleases the flip once initWithDuration succeeds and deletes it otherwise. The
 * two-argument form takes RIGHT_OVER, and onEnter runs the flip with both orbit tilts at 0
 * degrees.
 */
#include "director/TransitionFlipX.h"

#include <new>

namespace kiln {

TransitionFlipX* TransitionFlipX::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionFlipX();
    if (transition && transition->initWithDuration(t, scene, orientation)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

TransitionFlipX* TransitionFlipX::create(float t, Scene* scene) { return create(t, scene, Orientation::RIGHT_OVER); }

void TransitionFlipX::onEnter() {
    TransitionSceneOriented::onEnter();
    runFlip(Orientation::RIGHT_OVER, 0.0f, 0.0f);
}

}  // namespace kiln
