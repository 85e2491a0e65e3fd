#pragma once

#include "actions/ActionInterval.h"
#include "core/math/Vec2.h"

namespace kiln {

// Moves its target by a delta. Moves stack: what else moved the node since
// this action's last write is kept.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);

    bool initWithDuration(float duration, const Vec2& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;

    Vec2 _positionDelta;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

}  // namespace kiln
