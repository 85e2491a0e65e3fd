#pragma once

#include "core/Geometry.h"
#include "director/TransitionScene.h"

namespace kiln {

class NodeGrid;

// Turns the out scene away like a page over the in scene; backwards, turns
// the in scene back into place over the out scene.
class TransitionPageTurn : public TransitionScene {
public:
    // Null when the scene cannot be set up.
    static TransitionPageTurn* create(float t, Scene* scene, bool backwards);
    bool initWithDuration(float t, Scene* scene, bool backwards);

    // The page turn over the whole duration, played backwards when asked.
    ActionInterval* actionWithSize(const Size& vector);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;

protected:
    TransitionPageTurn();
    ~TransitionPageTurn() override;

    // The page that turns is drawn last: the in scene when backwards.
    void sceneOrder() override;

    NodeGrid* _inSceneProxy = nullptr;
    NodeGrid* _outSceneProxy = nullptr;
    bool _back = true;
};

}  // namespace kiln
