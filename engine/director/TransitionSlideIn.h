#pragma once

#include <new>

#include "core/CreateAutoreleased.h"
#include "director/TransitionEaseScene.h"
#include "director/TransitionScene.h"

namespace kiln {

// Slides the in scene in from an edge of the window while it pushes the out
// scene away, easing out: TransitionSlideInL from the left, the family's base;
// R, T and B from the other edges.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSlideInL* create(float t, Scene* scene);

    void onEnter() override;

    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // The move both scenes make, before easing.
    virtual ActionInterval* action();

protected:
    TransitionSlideInL() = default;

    // Places the in scene where it starts.
    virtual void initScenes();
    void sceneOrder() override;

    // Just outside the window (less the overlap) along the edge direction
    // (edgeX, edgeY), each -1, 0 or 1; and the move from there into place.
    void placeInSceneAtEdge(int edgeX, int edgeY);
    ActionInterval* moveFromEdge(int edgeX, int edgeY);

    // Overlap of the two scenes, in points.
    static constexpr float kSlideAdjust = 0.5f;
};

// A slide-in from the edge in direction (EdgeX, EdgeY), drawn above the out
// scene or below it.
template <class Self, int EdgeX, int EdgeY, bool InSceneOnTop>
class TransitionSlideInFrom : public TransitionSlideInL {
public:
    static Self* create(float t, Scene* scene) {
        return createAutoreleased(new (std::nothrow) Self(), [&](Self* transition) {
            return transition->initWithDuration(t, scene);
        });
    }

    ActionInterval* action() override { return moveFromEdge(EdgeX, EdgeY); }

protected:
    TransitionSlideInFrom() = default;
    void initScenes() override { placeInSceneAtEdge(EdgeX, EdgeY); }
    void sceneOrder() override { _isInSceneOnTop = InSceneOnTop; }
};

class TransitionSlideInR : public TransitionSlideInFrom<TransitionSlideInR, 1, 0, true> {
protected:
    friend TransitionSlideInFrom;
    TransitionSlideInR() = default;
};

class TransitionSlideInT : public TransitionSlideInFrom<TransitionSlideInT, 0, 1, false> {
protected:
    friend TransitionSlideInFrom;
    TransitionSlideInT() = default;
};

class TransitionSlideInB : public TransitionSlideInFrom<TransitionSlideInB, 0, -1, true> {
protected:
    friend TransitionSlideInFrom;
    TransitionSlideInB() = default;
};

}  // namespace kiln
