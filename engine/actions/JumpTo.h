#pragma once

#include "actions/JumpBy.h"

namespace kiln {

// Jumps its target to an absolute position; the offset is taken at each start.
class JumpTo : public JumpBy {
public:
    // Null for a negative jump count.
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    JumpTo() = default;

    Vec2 _endPosition;
};

}  // namespace kiln
