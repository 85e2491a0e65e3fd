#pragma once

#include "actions/MoveBy.h"

namespace kiln {

// Moves its target to an absolute position; the offset is taken at each start.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);

    bool initWithDuration(float duration, const Vec2& position);

    MoveTo* clone() const override;
    // A move back by the offset of the last start (zero before any start).
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    Vec2 _endPosition;
};

}  // namespace kiln
