#pragma once

#include <new>

#include "core/CreateAutoreleased.h"
#include "director/TransitionScene.h"

namespace kiln {

class ProgressTimer;
class RenderTexture;

// Wipes a snapshot of one scene on or off with a progress timer:
// TransitionProgress is the family's base, whose timer the members build.
// The base builds none, so it hands over at once.
class TransitionProgress : public TransitionScene {
public:
    // The tag of the timer node while the transition runs.
    static constexpr int kSceneRadialTag = 0xC001;

    static TransitionProgress* create(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;

protected:
    TransitionProgress() = default;

    // The timer over the snapshot; null at this level.
    virtual ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture);
    // Which scene the snapshot is of, and the percentages it wipes between.
    virtual void setupTransition();
    void sceneOrder() override;

    float _to = 0.0f;
    float _from = 0.0f;
    Scene* _sceneToBeModified = nullptr;
};

// A member of the family: its own class for its own timer node.
template <class Self>
class TransitionProgressMember : public TransitionProgress {
public:
    static Self* create(float t, Scene* scene) {
        return createAutoreleased(new (std::nothrow) Self(),
                                  [&](Self* transition) { return transition->initWithDuration(t, scene); });
    }

protected:
    TransitionProgressMember() = default;
};

// A radial wipe of the out scene's snapshot, counter-clockwise.
class TransitionProgressRadialCCW : public TransitionProgressMember<TransitionProgressRadialCCW> {
protected:
    friend TransitionProgressMember;
    TransitionProgressRadialCCW() = default;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// A radial wipe of the out scene's snapshot, clockwise.
class TransitionProgressRadialCW : public TransitionProgressMember<TransitionProgressRadialCW> {
protected:
    friend TransitionProgressMember;
    TransitionProgressRadialCW() = default;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// The out scene's snapshot shrinks away to the right.
class TransitionProgressHorizontal : public TransitionProgressMember<TransitionProgressHorizontal> {
protected:
    friend TransitionProgressMember;
    TransitionProgressHorizontal() = default;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// The out scene's snapshot shrinks away downwards.
class TransitionProgressVertical : public TransitionProgressMember<TransitionProgressVertical> {
protected:
    friend TransitionProgressMember;
    TransitionProgressVertical() = default;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// The in scene's snapshot grows from the middle over the out scene.
class TransitionProgressInOut : public TransitionProgressMember<TransitionProgressInOut> {
protected:
    friend TransitionProgressMember;
    TransitionProgressInOut() = default;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
    void setupTransition() override;
};

// The out scene's snapshot shrinks into the middle.
class TransitionProgressOutIn : public TransitionProgressMember<TransitionProgressOutIn> {
protected:
    friend TransitionProgressMember;
    TransitionProgressOutIn() = default;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

}  // namespace kiln
