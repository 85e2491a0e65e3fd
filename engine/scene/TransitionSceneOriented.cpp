/*
 * Builds a transition that carries an Orientation on top of TransitionScene and runs the flip that
 * orientation picks. create allocates without throwing and runs initWithDuration; it returns the
 * object autoreleased, or deletes it and returns null. runFlip starts both scenes together, each
 * for the whole duration. The outgoing scene orbits for the first half, hides, then waits. The
 * incoming scene waits, shows, orbits for the second half and then calls finish().
 */
#include "scene/TransitionSceneOriented.h"

#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/Hide.h"
#include "actions/OrbitCamera.h"
#include "actions/Sequence.h"
#include "actions/Show.h"

#include <new>

namespace kiln {

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionSceneOriented();
    if (transition && transition->initWithDuration(t, scene, orientation)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation) {
    if (!TransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    _orientation = orientation;
    return true;
}

void TransitionSceneOriented::runFlip(Orientation forward, float inAngleX, float outAngleX) {
    if (!_inScene || !_outScene) {
        return;
    }
    // The incoming scene stays hidden until Show runs after the first half.
    _inScene->setVisible(false);
    float inAngleZ = 90.0f;
    float inDeltaZ = -90.0f;
    float outDeltaZ = -90.0f;
    // When the orientation equals forward, the incoming camera goes from 270 by +90 to 360 and the
    // outgoing one from 0 by +90. Otherwise the incoming goes from 90 by -90 to 0 and the outgoing
    // from 0 by -90.
    if (_orientation == forward) {
        inAngleZ = 270.0f;
        inDeltaZ = 90.0f;
        outDeltaZ = 90.0f;
    }
    float half = _duration / 2;

    auto* inAction = Sequence::create(DelayTime::create(half), Show::create(),
                                      OrbitCamera::create(half, 1, 0, inAngleZ, inDeltaZ, inAngleX, 0),
                                      CallFunc::create([this]() { finish(); }), nullptr);
    auto* outAction = Sequence::create(OrbitCamera::create(half, 1, 0, 0, outDeltaZ, outAngleX, 0), Hide::create(),
                                       DelayTime::create(half), nullptr);
    _inScene->runAction(inAction);
    _outScene->runAction(outAction);
}

}  // namespace kiln
