#pragma once

#include "director/TransitionScene.h"

namespace kiln {

// Shrinks and spins the out scene away, then spins and grows the in scene in.
class TransitionRotoZoom : public TransitionScene {
public:
    static TransitionRotoZoom* create(float t, Scene* scene);

    void onEnter() override;

protected:
    TransitionRotoZoom() = default;
};

}  // namespace kiln
