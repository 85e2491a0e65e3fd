/*
 * Declares an absolute scale action with no reverse; its start, end and delta fields are
 * protected, so a subclass can reinterpret the end factors and recompute the deltas.
 */
#pragma once

#include "actions/ActionInterval.h"

namespace kiln {

// Scales its target to absolute factors.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float s);
    // z goes to 1.
    static ScaleTo* create(float duration, float sx, float sy);
    static ScaleTo* create(float duration, float sx, float sy, float sz);

    bool initWithDuration(float duration, float sx, float sy, float sz);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;

    // Start factors default to 1 and are replaced by the target's scale at start.
    float _startScaleX = 1.0f;
    float _startScaleY = 1.0f;
    float _startScaleZ = 1.0f;
    float _endScaleX = 1.0f;
    float _endScaleY = 1.0f;
    float _endScaleZ = 1.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

}  // namespace kiln
