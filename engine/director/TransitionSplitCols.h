#pragma once

#include "director/TransitionEaseScene.h"
#include "director/TransitionScene.h"

namespace kiln {

class NodeGrid;

// Parts the out scene in three columns over the first half, switches the
// picture to the in scene and closes the columns again over the second
// half. TransitionSplitRows does the same with rows.
class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSplitCols* create(float t, Scene* scene);

    // The parting, over half the duration.
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // Shows the in scene through the proxy from now on.
    void switchTargetToInscene();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;

protected:
    TransitionSplitCols();
    ~TransitionSplitCols() override;

    NodeGrid* _gridProxy = nullptr;
};

class TransitionSplitRows : public TransitionSplitCols {
public:
    static TransitionSplitRows* create(float t, Scene* scene);

    ActionInterval* action() override;

protected:
    TransitionSplitRows() = default;
};

}  // namespace kiln
