#pragma once

#include "director/TransitionSlideInL.h"

namespace kiln {

// Slides the in scene in from the right while it pushes the out scene away.
class TransitionSlideInR : public TransitionSlideInL {
public:
    static TransitionSlideInR* create(float t, Scene* scene);

    ActionInterval* action() override;

protected:
    TransitionSlideInR() = default;
    void initScenes() override;
    void sceneOrder() override;
};

}  // namespace kiln
