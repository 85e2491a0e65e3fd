#pragma once

#include "director/TransitionSceneOriented.h"

namespace kiln {

// Flips and shrinks the out scene about a horizontal axis, then flips and grows the in scene into view.
class TransitionZoomFlipX : public TransitionSceneOriented {
public:
    static TransitionZoomFlipX* create(float t, Scene* scene, Orientation orientation);
    // Orientation RIGHT_OVER.
    static TransitionZoomFlipX* create(float t, Scene* scene);

    void onEnter() override;

protected:
    TransitionZoomFlipX() = default;
};

}  // namespace kiln
