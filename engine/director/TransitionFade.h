#pragma once

#include "core/Types.h"
#include "director/TransitionScene.h"

namespace kiln {

// Fades a colour in over the out scene, switches scenes while covered, and
// fades the colour out over the in scene.
class TransitionFade : public TransitionScene {
public:
    // The tag of the colour layer while the fade runs.
    static constexpr int kSceneFadeTag = static_cast<int>(0xFADEFADEu);

    // Null when the scene cannot be set up.
    static TransitionFade* create(float t, Scene* scene, const Color3B& color);
    // Fades through black.
    static TransitionFade* create(float t, Scene* scene);

    bool initWithDuration(float t, Scene* scene, const Color3B& color);
    bool initWithDuration(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;

protected:
    TransitionFade() = default;

    Color4B _color;
};

}  // namespace kiln
