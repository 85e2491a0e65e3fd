/*
 * Runs a flip that also zooms. For the first half, the outgoing scene orbits with an X angle of 45
 * while shrinking to half size, then hides. For the second half, the incoming scene shows; it
 * starts hidden and at half scale. It then orbits with an X angle of -45 and grows back to full
 * size, and its sequence ends by calling finish(). The Z angles follow the same orientation rule
 * as runFlip, with RIGHT_OVER as the forward case.
 */
#include "scene/TransitionZoomFlipAngular.h"

#include <new>

#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/Hide.h"
#include "actions/OrbitCamera.h"
#include "actions/ScaleTo.h"
#include "actions/Sequence.h"
#include "actions/Show.h"
#include "actions/Spawn.h"

namespace kiln {

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionZoomFlipAngular();
    if (transition && transition->initWithDuration(t, scene, orientation)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* scene) { return create(t, scene, Orientation::RIGHT_OVER); }

void TransitionZoomFlipAngular::onEnter() {
    TransitionSceneOriented::onEnter();
    // Without both scenes no action is started, so this method schedules no finish() call.
    if (!_inScene || !_outScene) {
        return;
    }
    _inScene->setVisible(false);
    // Orientation RIGHT_OVER turns both cameras forwards from the far side.
    float inAngleZ = 90.0f;
    float inDeltaZ = -90.0f;
    float outDeltaZ = -90.0f;
    if (_orientation == Orientation::RIGHT_OVER) {
        inAngleZ = 270.0f;
        inDeltaZ = 90.0f;
        outDeltaZ = 90.0f;
    }
    float half = _duration / 2;

    auto* inAction = Sequence::create(
        DelayTime::create(half),
        Spawn::create(OrbitCamera::create(half, 1, 0, inAngleZ, inDeltaZ, -45.0f, 0), ScaleTo::create(half, 1.0f),
                      Show::create(), nullptr),
        Show::create(), CallFunc::create([this]() { finish(); }), nullptr);
    auto* outAction = Sequence::create(
        Spawn::create(OrbitCamera::create(half, 1, 0, 0, outDeltaZ, 45.0f, 0), ScaleTo::create(half, 0.5f), nullptr),
        Hide::create(), DelayTime::create(half), nullptr);
    // The incoming scene must start at 0.5 so that its ScaleTo 1.0 grows it while the outgoing
    // scene shrinks to 0.5, both over half the duration.
    _inScene->setScale(0.5f);
    _inScene->runAction(inAction);
    _outScene->runAction(outAction);
}

}  // namespace kiln
