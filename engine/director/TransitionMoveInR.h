#pragma once

#include "director/TransitionMoveInL.h"

namespace kiln {

// Moves the in scene over the out scene from the right, easing out.
class TransitionMoveInR : public TransitionMoveInL {
public:
    static TransitionMoveInR* create(float t, Scene* scene);

protected:
    TransitionMoveInR() = default;
    void initScenes() override;
};

}  // namespace kiln
