#pragma once

#include "director/TransitionSlideInL.h"

namespace kiln {

// Slides the in scene in from the bottom while it pushes the out scene away.
class TransitionSlideInB : public TransitionSlideInL {
public:
    static TransitionSlideInB* create(float t, Scene* scene);

    ActionInterval* action() override;

protected:
    TransitionSlideInB() = default;
    void initScenes() override;
    void sceneOrder() override;
};

}  // namespace kiln
