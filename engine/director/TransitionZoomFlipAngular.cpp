/*
 * Zoomed flip about a diagonal. onEnter runs runFlip with the in scene tilted -45 and the out
 * scene 45, zoom on, and RIGHT_OVER as the forward orientation, which is also the default of the
 * two-argument create.
 */
#include "director/TransitionZoomFlipAngular.h"

#include <new>

namespace kiln {

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionZoomFlipAngular();
    if (transition && transition->initWithDuration(t, scene, orientation)) {
        transition->autorelease();
        return transition;
    }
    // delete on a null pointer does nothing, so failed allocation and failed setup both return
    // null.
    delete transition;
    return nullptr;
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* scene) { return create(t, scene, Orientation::RIGHT_OVER); }

void TransitionZoomFlipAngular::onEnter() {
    TransitionSceneOriented::onEnter();
    // With RIGHT_OVER the out scene turns 0 to 90 and the in scene 270 to 360; LEFT_OVER gives 0
    // to -90 and 90 to 0.
    runFlip(Orientation::RIGHT_OVER, -45.0f, 45.0f, true);
}

}  // namespace kiln
