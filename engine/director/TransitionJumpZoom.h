#pragma once

#include "director/TransitionScene.h"

namespace kiln {

// Zooms the out scene down and jumps it away, then jumps the in scene in and zooms it up.
class TransitionJumpZoom : public TransitionScene {
public:
    static TransitionJumpZoom* create(float t, Scene* scene);

    void onEnter() override;

protected:
    TransitionJumpZoom() = default;
};

}  // namespace kiln
