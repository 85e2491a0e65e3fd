#pragma once

#include "actions/BezierBy.h"

namespace kiln {

// Moves its target along a cubic curve given in absolute points.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const _ccBezierConfig& config);

    bool initWithDuration(float duration, const _ccBezierConfig& config);

    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    BezierTo() = default;

    _ccBezierConfig _toConfig;
};

}  // namespace kiln
