#pragma once

#include "director/TransitionScene.h"

namespace kiln {

// Blends a snapshot of the out scene away over a snapshot of the in scene.
class TransitionCrossFade : public TransitionScene {
public:
    // The tag of the layer that holds the two snapshots.
    static constexpr int kSceneFadeTag = static_cast<int>(0xFADEFADEu);

    static TransitionCrossFade* create(float t, Scene* scene);

    // Only the snapshots show while the transition runs.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // When a snapshot cannot be taken, the in scene is shown at once and the
    // hand-over follows on the next tick.
    void onEnter() override;
    void onExit() override;

protected:
    TransitionCrossFade() = default;
};

}  // namespace kiln
