#pragma once

#include "director/TransitionSceneOriented.h"

namespace kiln {

// Flips the out scene edge-on about a horizontal axis, then flips the in scene into view.
class TransitionFlipX : public TransitionSceneOriented {
public:
    static TransitionFlipX* create(float t, Scene* scene, Orientation orientation);
    // Orientation RIGHT_OVER.
    static TransitionFlipX* create(float t, Scene* scene);

    void onEnter() override;

protected:
    TransitionFlipX() = default;
};

}  // namespace kiln
