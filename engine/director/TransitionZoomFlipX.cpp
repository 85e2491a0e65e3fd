/*
 * Zoomed flip on an untilted orbit. onEnter runs runFlip with both tilts 0, zoom on, and
 * RIGHT_OVER as the forward orientation, which is also the default of the two-argument create.
 */
#include "director/TransitionZoomFlipX.h"

#include <new>

namespace kiln {

TransitionZoomFlipX* TransitionZoomFlipX::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionZoomFlipX();
    if (transition && transition->initWithDuration(t, scene, orientation)) {
        transition->autorelease();
        return transition;
    }
    // delete on a null pointer does nothing, so failed allocation and failed setup both return
    // null.
    delete transition;
    return nullptr;
}

TransitionZoomFlipX* TransitionZoomFlipX::create(float t, Scene* scene) { return create(t, scene, Orientation::RIGHT_OVER); }

void TransitionZoomFlipX::onEnter() {
    TransitionSceneOriented::onEnter();
    // The out scene shrinks to half size while turning away, and the in scene grows from 0.5 back
    // to 1.
    runFlip(Orientation::RIGHT_OVER, 0.0f, 0.0f, true);
}

}  // namespace kiln
