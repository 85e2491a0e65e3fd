#pragma once

#include "director/TransitionEaseScene.h"
#include "director/TransitionScene.h"

namespace kiln {

// Moves the in scene over the out scene from the left, easing out.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionMoveInL* create(float t, Scene* scene);

    void onEnter() override;

    // The move the in scene makes, before easing.
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    TransitionMoveInL() = default;

    // Places the in scene where it starts.
    virtual void initScenes();
};

}  // namespace kiln
