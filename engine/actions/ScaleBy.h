/*
 * Declares a scale action reusing its base's fields, reading the end factors as multipliers of the
 * scale at start; the two-factor form keeps z at 1.
 */
#pragma once

#include "actions/ScaleTo.h"

namespace kiln {

// Multiplies its target's scale by factors.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float s);
    static ScaleBy* create(float duration, float sx, float sy);
    static ScaleBy* create(float duration, float sx, float sy, float sz);

    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    ScaleBy() = default;
};

}  // namespace kiln
