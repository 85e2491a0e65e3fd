#pragma once

#include "director/TransitionEaseScene.h"
#include "director/TransitionScene.h"

namespace kiln {

// Slides the in scene in from the left while it pushes the out scene away.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSlideInL* create(float t, Scene* scene);

    void onEnter() override;

    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // The move both scenes make, before easing.
    virtual ActionInterval* action();

protected:
    TransitionSlideInL() = default;

    // Places the in scene where it starts.
    virtual void initScenes();
    void sceneOrder() override;

    // Overlap of the two scenes, in points.
    static constexpr float kSlideAdjust = 0.5f;
};

}  // namespace kiln
