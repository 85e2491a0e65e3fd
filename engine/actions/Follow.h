#pragma once

#include "core/Geometry.h"
#include "core/math/Vec2.h"
#include "scene/Action.h"

namespace kiln {

// Moves its target (normally the layer holding the followed node) so that the
// followed node stays at the screen centre, inside an optional world
// rectangle. The followed node is retained.
class Follow : public Action {
public:
    // `Rect::ZERO` means no boundary. Null when followed is null.
    static Follow* create(Node* followed, const Rect& world = Rect::ZERO);

    bool initWithTarget(Node* followed, const Rect& world = Rect::ZERO);

    bool isBoundarySet() const { return _boundarySet; }
    void setBoundarySet(bool value) { _boundarySet = value; }

    Follow* clone() const override;
    Follow* reverse() const override { return clone(); }
    bool isDone() const override;
    void stop() override;
    void step(float dt) override;
    void update(float time) override {}

protected:
    Follow() = default;
    ~Follow() override;

    Node* _followedNode = nullptr;
    bool _boundarySet = false;
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    Rect _worldRect;
};

}  // namespace kiln
