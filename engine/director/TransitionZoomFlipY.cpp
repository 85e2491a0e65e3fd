/*
 * Builds vertical zoom-flip transitions as autoreleased objects, deleting any that fails to
 * allocate or initialise and returning null, and on entering runs the oriented base's onEnter
 * before starting the flip.
 */
#include "director/TransitionZoomFlipY.h"

#include <new>

namespace kiln {

TransitionZoomFlipY* TransitionZoomFlipY::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionZoomFlipY();
    if (transition && transition->initWithDuration(t, scene, orientation)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

TransitionZoomFlipY* TransitionZoomFlipY::create(float t, Scene* scene) { return create(t, scene, Orientation::UP_OVER); }

void TransitionZoomFlipY::onEnter() {
    TransitionSceneOriented::onEnter();
    runFlip(Orientation::UP_OVER, 90.0f, 90.0f, true);
}

}  // namespace kiln
