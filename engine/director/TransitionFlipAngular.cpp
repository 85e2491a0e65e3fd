/*
 * create autoreleases the flip on success and deletes it when allocation or initWithDuration
 * fails; deleting null does nothing. onEnter runs the flip about a diagonal, with orbit tilts of
 * -45 and 45 degrees.
 */
#include "director/TransitionFlipAngular.h"

#include <new>

namespace kiln {

TransitionFlipAngular* TransitionFlipAngular::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionFlipAngular();
    if (transition && transition->initWithDuration(t, scene, orientation)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

TransitionFlipAngular* TransitionFlipAngular::create(float t, Scene* scene) { return create(t, scene, Orientation::RIGHT_OVER); }

void TransitionFlipAngular::onEnter() {
    TransitionSceneOriented::onEnter();
    runFlip(Orientation::RIGHT_OVER, -45.0f, 45.0f);
}

}  // namespace kiln
