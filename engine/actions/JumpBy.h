#pragma once

#include "actions/ActionInterval.h"
#include "core/math/Vec2.h"

namespace kiln {

// Moves its target by a delta in a number of parabolic jumps. Stacks with
// other moves.
class JumpBy : public ActionInterval {
public:
    // Null for a negative jump count.
    static JumpBy* create(float duration, const Vec2& position, float height, int jumps);

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    JumpBy() = default;

    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0.0f;
    int _jumps = 0;
    Vec2 _previousPos;
};

}  // namespace kiln
