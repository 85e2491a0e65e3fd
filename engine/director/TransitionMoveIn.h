#pragma once

#include <new>

#include "core/CreateAutoreleased.h"
#include "director/TransitionEaseScene.h"
#include "director/TransitionScene.h"

namespace kiln {

// Moves the in scene over the out scene from an edge of the window, easing
// out: TransitionMoveInL from the left, the family's base; R, T and B from the
// other edges.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionMoveInL* create(float t, Scene* scene);

    void onEnter() override;

    // The move the in scene makes, before easing.
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    TransitionMoveInL() = default;

    // Places the in scene where it starts.
    virtual void initScenes();
    // Just outside the window, one window size from the origin along the edge
    // direction (edgeX, edgeY), each -1, 0 or 1.
    void placeInSceneAtEdge(int edgeX, int edgeY);
};

// A move-in from the edge in direction (EdgeX, EdgeY).
template <class Self, int EdgeX, int EdgeY>
class TransitionMoveInFrom : public TransitionMoveInL {
public:
    static Self* create(float t, Scene* scene) {
        return createAutoreleased(new (std::nothrow) Self(), [&](Self* transition) {
            return transition->initWithDuration(t, scene);
        });
    }

protected:
    TransitionMoveInFrom() = default;
    void initScenes() override { placeInSceneAtEdge(EdgeX, EdgeY); }
};

class TransitionMoveInR : public TransitionMoveInFrom<TransitionMoveInR, 1, 0> {
protected:
    friend TransitionMoveInFrom;
    TransitionMoveInR() = default;
};

class TransitionMoveInT : public TransitionMoveInFrom<TransitionMoveInT, 0, 1> {
protected:
    friend TransitionMoveInFrom;
    TransitionMoveInT() = default;
};

class TransitionMoveInB : public TransitionMoveInFrom<TransitionMoveInB, 0, -1> {
protected:
    friend TransitionMoveInFrom;
    TransitionMoveInB() = default;
};

}  // namespace kiln
