#pragma once

#include "director/TransitionSceneOriented.h"

namespace kiln {

// Flips and shrinks the out scene about a diagonal axis, then flips and grows the in scene into view.
class TransitionZoomFlipAngular : public TransitionSceneOriented {
public:
    static TransitionZoomFlipAngular* create(float t, Scene* scene, Orientation orientation);
    // Orientation RIGHT_OVER.
    static TransitionZoomFlipAngular* create(float t, Scene* scene);

    void onEnter() override;

protected:
    TransitionZoomFlipAngular() = default;
};

}  // namespace kiln
