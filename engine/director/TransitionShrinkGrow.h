#pragma once

#include "director/TransitionEaseScene.h"
#include "director/TransitionScene.h"

namespace kiln {

// Shrinks the out scene while the in scene grows over it.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionShrinkGrow* create(float t, Scene* scene);

    void onEnter() override;

    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    TransitionShrinkGrow() = default;
};

}  // namespace kiln
