#pragma once

#include "director/TransitionSceneOriented.h"

namespace kiln {

// Flips and shrinks the out scene about a vertical axis, then flips and grows the in scene into view.
class TransitionZoomFlipY : public TransitionSceneOriented {
public:
    static TransitionZoomFlipY* create(float t, Scene* scene, Orientation orientation);
    // Orientation UP_OVER.
    static TransitionZoomFlipY* create(float t, Scene* scene);

    void onEnter() override;

protected:
    TransitionZoomFlipY() = default;
};

}  // namespace kiln
