#pragma once

#include "actions/ActionInterval.h"

namespace kilnbuilder {

// Turns the target to an angle from wherever it is, with no shortest-path
// correction (a timeline's 0 to 360 is a full turn). The X and Y forms turn
// the skew rotations.
class CCBRotateTo : public kiln::ActionInterval {
public:
    enum class Axis { Z, X, Y };

    static CCBRotateTo* create(float duration, float angle);

    CCBRotateTo* clone() const override;
    CCBRotateTo* reverse() const override { return nullptr; }
    void startWithTarget(kiln::Node* target) override;
    void update(float t) override;

protected:
    bool initWithAxis(float duration, float angle, Axis axis);
    float current() const;
    void apply(float angle);

    Axis _axis = Axis::Z;
    float _startAngle = 0;
    float _dstAngle = 0;
    float _diffAngle = 0;
};

class CCBRotateXTo : public CCBRotateTo {
public:
    static CCBRotateXTo* create(float duration, float angle);
    CCBRotateXTo* clone() const override;
};

class CCBRotateYTo : public CCBRotateTo {
public:
    static CCBRotateYTo* create(float duration, float angle);
    CCBRotateYTo* clone() const override;
};

} // namespace kilnbuilder
