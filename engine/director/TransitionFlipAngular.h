#pragma once

#include "director/TransitionSceneOriented.h"

namespace kiln {

// Flips the out scene edge-on about a diagonal axis, then flips the in scene into view.
class TransitionFlipAngular : public TransitionSceneOriented {
public:
    static TransitionFlipAngular* create(float t, Scene* scene, Orientation orientation);
    // Orientation RIGHT_OVER.
    static TransitionFlipAngular* create(float t, Scene* scene);

    void onEnter() override;

protected:
    TransitionFlipAngular() = default;
};

}  // namespace kiln
