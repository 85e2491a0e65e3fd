#pragma once

#include "scene/TransitionScene.h"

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

    Orientation _orientation = Orientation::LEFT_OVER;
};

}  // namespace kiln
