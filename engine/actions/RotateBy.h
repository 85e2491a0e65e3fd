#pragma once

#include "actions/ActionInterval.h"
#include "core/math/Vec3.h"

namespace kiln {

// Turns its target by angles (degrees), without normalising them.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    // Works on the 3D rotation.
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    bool initWithDuration(float duration, float deltaAngleX, float deltaAngleY);
    bool initWithDuration(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;

    bool _is3D = false;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

}  // namespace kiln
