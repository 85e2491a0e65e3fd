/*
 * create autoreleases the flip once initWithDuration succeeds and deletes it otherwise. The
 * two-argument form takes UP_OVER, and onEnter runs the flip with both orbit tilts at 90 degrees.
 */
#include "director/TransitionFlipY.h"

#include <new>

namespace kiln {

TransitionFlipY* TransitionFlipY::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionFlipY();
    if (transition && transition->initWithDuration(t, scene, orientation)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

TransitionFlipY* TransitionFlipY::create(float t, Scene* scene) { return create(t, scene, Orientation::UP_OVER); }

void TransitionFlipY::onEnter() {
    TransitionSceneOriented::onEnter();
    runFlip(Orientation::UP_OVER, 90.0f, 90.0f);
}

}  // namespace kiln
