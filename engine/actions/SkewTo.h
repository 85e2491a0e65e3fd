/*
 * Declares SkewTo. Its own reverse returns null. The _skewX and _skewY fields are written only by
 * the SkewBy subclass, which keeps its relative angles in them.
 */
#pragma once

#include "actions/ActionInterval.h"

namespace kiln {

// Skews its target to absolute angles (degrees) by the shortest way.
class SkewTo : public ActionInterval {
public:
    static SkewTo* create(float duration, float sx, float sy);

    bool initWithDuration(float duration, float sx, float sy);

    SkewTo* clone() const override;
    SkewTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    SkewTo() = default;

    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _startSkewX = 0.0f;
    float _startSkewY = 0.0f;
    float _endSkewX = 0.0f;
    float _endSkewY = 0.0f;
    // Turn from start to end per axis; SkewTo wraps it, SkewBy replaces it with its raw angle.
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
};

}  // namespace kiln
