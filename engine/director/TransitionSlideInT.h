#pragma once

#include "director/TransitionSlideInL.h"

namespace kiln {

// Slides the in scene in from the top while it pushes the out scene away.
class TransitionSlideInT : public TransitionSlideInL {
public:
    static TransitionSlideInT* create(float t, Scene* scene);

    ActionInterval* action() override;

protected:
    TransitionSlideInT() = default;
    void initScenes() override;
    void sceneOrder() override;
};

}  // namespace kiln
