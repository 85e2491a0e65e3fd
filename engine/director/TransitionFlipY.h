#pragma once

#include "director/TransitionSceneOriented.h"

namespace kiln {

// Flips the out scene edge-on about a vertical axis, then flips the in scene into view.
class TransitionFlipY : public TransitionSceneOriented {
public:
    static TransitionFlipY* create(float t, Scene* scene, Orientation orientation);
    // Orientation UP_OVER.
    static TransitionFlipY* create(float t, Scene* scene);

    void onEnter() override;

protected:
    TransitionFlipY() = default;
};

}  // namespace kiln
