/*
 * Scene transition in which the outgoing scene's camera orbits and the scene is then hidden during
 * the first half of the duration, and the incoming scene is then shown and its camera orbits
 * during the second half, finishing the transition at the end.
 */
#include "scene/TransitionFlipY.h"

#include <new>

#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/Hide.h"
#include "actions/OrbitCamera.h"
#include "actions/Sequence.h"
#include "actions/Show.h"

namespace kiln {

TransitionFlipY* TransitionFlipY::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionFlipY();
    // A failed init deletes the object; only a successful one is autoreleased.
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
    // Without both scenes no action runs.
    if (!_inScene || !_outScene) {
        return;
    }
    // Hidden until the Show that follows the delay of half the duration.
    _inScene->setVisible(false);
    // Orientation UP_OVER turns both cameras forwards from the far side.
    float inAngleZ = 90.0f;
    float inDeltaZ = -90.0f;
    float outDeltaZ = -90.0f;
    // UP_OVER starts the incoming camera at 270 and turns both cameras by +90; any other
    // orientation starts it at 90 and turns both by -90.
    if (_orientation == Orientation::UP_OVER) {
        inAngleZ = 270.0f;
        inDeltaZ = 90.0f;
        outDeltaZ = 90.0f;
    }
    float half = _duration / 2;

    auto* inAction = Sequence::create(DelayTime::create(half), Show::create(),
                                      OrbitCamera::create(half, 1, 0, inAngleZ, inDeltaZ, 90.0f, 0),
                                      CallFunc::create([this]() { finish(); }), nullptr);
    auto* outAction = Sequence::create(OrbitCamera::create(half, 1, 0, 0, outDeltaZ, 90.0f, 0), Hide::create(),
                                       DelayTime::create(half), nullptr);
    _inScene->runAction(inAction);
    _outScene->runAction(outAction);
}

}  // namespace kiln
