#pragma once

#include <new>

#include "actions/FadeOutTiles.h"
#include "core/CreateAutoreleased.h"
#include "core/Geometry.h"
#include "director/TransitionEaseScene.h"
#include "director/TransitionScene.h"

namespace kiln {

class NodeGrid;

// Fades the out scene's tiles away over the in scene, from one corner or edge
// of the window across to the other: TransitionFadeTR towards the top right,
// the family's base; BL towards the bottom left, Up upwards, Down downwards.
class TransitionFadeTR : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionFadeTR* create(float t, Scene* scene);

    // The tile fade of this family member over the whole duration.
    virtual ActionInterval* actionWithSize(const Size& size);
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;

protected:
    TransitionFadeTR();
    ~TransitionFadeTR() override;

    void sceneOrder() override;

    NodeGrid* _outSceneProxy = nullptr;
};

// A member of the family whose tile fade is Fade (FadeOutBLTiles, ...).
template <class Self, class Fade>
class TransitionFadeTiles : public TransitionFadeTR {
public:
    static Self* create(float t, Scene* scene) {
        return createAutoreleased(new (std::nothrow) Self(), [&](Self* transition) {
            return transition->_outSceneProxy && transition->initWithDuration(t, scene);
        });
    }

    ActionInterval* actionWithSize(const Size& size) override { return Fade::create(_duration, size); }

protected:
    TransitionFadeTiles() = default;
};

class TransitionFadeBL : public TransitionFadeTiles<TransitionFadeBL, FadeOutBLTiles> {
protected:
    friend TransitionFadeTiles;
    TransitionFadeBL() = default;
};

class TransitionFadeUp : public TransitionFadeTiles<TransitionFadeUp, FadeOutUpTiles> {
protected:
    friend TransitionFadeTiles;
    TransitionFadeUp() = default;
};

class TransitionFadeDown : public TransitionFadeTiles<TransitionFadeDown, FadeOutDownTiles> {
protected:
    friend TransitionFadeTiles;
    TransitionFadeDown() = default;
};

}  // namespace kiln
