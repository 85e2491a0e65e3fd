#pragma once

#include "director/TransitionScene.h"

namespace kiln {

// A transition with an orientation; the flips decide what each value means.
class TransitionSceneOriented : public TransitionScene {
public:
    // Null when the scene cannot be set up.
    static TransitionSceneOriented* create(float t, Scene* scene, Orientation orientation);

    bool initWithDuration(float t, Scene* scene, Orientation orientation);

    Orientation getOrientation() const { return _orientation; }

protected:
    TransitionSceneOriented() = default;

    // The plain flips: the outgoing scene turns away on an orbit tilted by
    // outAngleX during the first half, the incoming one turns in (tilted by
    // inAngleX) during the second; `forward` is the orientation that turns
    // both cameras forwards from the far side. With `zoom` the outgoing scene
    // also shrinks to half size and the incoming one grows back from it.
    void runFlip(Orientation forward, float inAngleX, float outAngleX, bool zoom = false);

    Orientation _orientation = Orientation::LEFT_OVER;
};

}  // namespace kiln
