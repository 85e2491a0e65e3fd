/*
 * Stores a transition's orientation and builds the flip animation that the oriented transitions
 * share. runFlip splits the duration in two. In the first half the out scene turns through 90
 * degrees and then hides. The in scene waits hidden, then shows and turns its last 90 degrees into
 * place in the second half, and then calls finish. Both sequences run through runOwnAction, so
 * they stop if the transition exits first.
 */
#include "director/TransitionSceneOriented.h"

#include <new>

#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/Hide.h"
#include "actions/OrbitCamera.h"
#include "actions/ScaleTo.h"
#include "actions/Sequence.h"
#include "actions/Show.h"
#include "actions/Spawn.h"
#include "core/CreateAutoreleased.h"

namespace kiln {

// new (std::nothrow) yields null instead of throwing when allocation fails; the lambda hands back
// initWithDuration's result, which is the setup outcome.
TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation) {
    return createAutoreleased(
        new (std::nothrow) TransitionSceneOriented(), [&](TransitionSceneOriented* transition) {
            return transition->initWithDuration(t, scene, orientation);
        });
}

bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation) {
    // The base setup picks the in and out scenes first; the orientation is stored only when that
    // succeeds.
    if (!TransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    _orientation = orientation;
    return true;
}

void TransitionSceneOriented::runFlip(Orientation forward, float inAngleX, float outAngleX, bool zoom) {
    // Without both scenes there is nothing to turn, so no action is run at all.
    if (!_inScene || !_outScene) {
        return;
    }
    _inScene->setVisible(false);
    float inAngleZ = 90.0f;
    float inDeltaZ = -90.0f;
    float outDeltaZ = -90.0f;
    // With duration 1 and _orientation equal to forward, the out scene turns 0 to 90 over 0.5 s
    // and the in scene 270 to 360 over the next 0.5 s; otherwise out turns 0 to -90 and in 90 to
    // 0.
    if (_orientation == forward) {
        inAngleZ = 270.0f;
        inDeltaZ = 90.0f;
        outDeltaZ = 90.0f;
    }
    float half = _duration / 2;

    FiniteTimeAction* inTurn = OrbitCamera::create(half, 1, 0, inAngleZ, inDeltaZ, inAngleX, 0);
    FiniteTimeAction* outTurn = OrbitCamera::create(half, 1, 0, 0, outDeltaZ, outAngleX, 0);
    ActionInterval* inAction;
    if (zoom) {
        inAction = Sequence::create(DelayTime::create(half),
                                    Spawn::create(inTurn, ScaleTo::create(half, 1.0f), Show::create(), nullptr),
                                    CallFunc::create([this]() { finish(); }), nullptr);
        outTurn = Spawn::create(outTurn, ScaleTo::create(half, 0.5f), nullptr);
        // Starting the in scene at half size matches the size the out scene's shrink ends at, so
        // the zoomed flip grows back from there.
        _inScene->setScale(0.5f);
    } else {
        inAction = Sequence::create(DelayTime::create(half), Show::create(), inTurn,
                                    CallFunc::create([this]() { finish(); }), nullptr);
    }
    // Both sequences last the full duration, half turning and half waiting; only the in scene's
    // sequence calls finish.
    auto* outAction = Sequence::create(outTurn, Hide::create(), DelayTime::create(half), nullptr);
    runOwnAction(_inScene, inAction);
    runOwnAction(_outScene, outAction);
}

}  // namespace kiln
