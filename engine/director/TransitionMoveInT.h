#pragma once

#include "director/TransitionMoveInL.h"

namespace kiln {

// Moves the in scene over the out scene from the top, easing out.
class TransitionMoveInT : public TransitionMoveInL {
public:
    static TransitionMoveInT* create(float t, Scene* scene);

protected:
    TransitionMoveInT() = default;
    void initScenes() override;
};

}  // namespace kiln
