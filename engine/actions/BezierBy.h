#pragma once

#include "actions/ActionInterval.h"
#include "core/math/Vec2.h"

namespace kiln {

// A cubic curve: its end and two control points.
struct _ccBezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
};
using ccBezierConfig = _ccBezierConfig;

// Moves its target along a cubic curve whose points are relative to the start
// position. Stacks with other moves.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const _ccBezierConfig& config);

    bool initWithDuration(float duration, const _ccBezierConfig& config);

    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierBy() = default;

    _ccBezierConfig _config;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

}  // namespace kiln
