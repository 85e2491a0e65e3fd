/*
 * Declares SkewBy, which reuses SkewTo's interpolation but adds its angles to the start skew;
 * reverse gives the same duration with negated angles.
 */
#pragma once

#include "actions/SkewTo.h"

namespace kiln {

// Skews its target by angles (degrees).
class SkewBy : public SkewTo {
public:
    static SkewBy* create(float duration, float deltaSkewX, float deltaSkewY);

    bool initWithDuration(float duration, float deltaSkewX, float deltaSkewY);

    SkewBy* clone() const override;
    SkewBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    SkewBy() = default;
};

}  // namespace kiln
