#pragma once

#include "core/Geometry.h"
#include "director/TransitionEaseScene.h"
#include "director/TransitionScene.h"

namespace kiln {

class NodeGrid;

// Switches the out scene off tile by tile, in a random order, over the in
// scene. The out scene is drawn through a grid node, its proxy.
class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionTurnOffTiles* create(float t, Scene* scene);

    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;

protected:
    TransitionTurnOffTiles();
    ~TransitionTurnOffTiles() override;

    void sceneOrder() override;

    NodeGrid* _outSceneProxy = nullptr;
};

// The grid of the tile transitions: 12 rows and as many columns as keep the
// tiles about square in the window (18 x 12 on 960 x 640).
Size tileTransitionGridSize();

}  // namespace kiln
