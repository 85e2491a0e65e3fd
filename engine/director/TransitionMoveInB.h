#pragma once

#include "director/TransitionMoveInL.h"

namespace kiln {

// Moves the in scene over the out scene from the bottom, easing out.
class TransitionMoveInB : public TransitionMoveInL {
public:
    static TransitionMoveInB* create(float t, Scene* scene);

protected:
    TransitionMoveInB() = default;
    void initScenes() override;
};

}  // namespace kiln
