#pragma once

#include "actions/ActionInterval.h"
#include "core/math/Vec3.h"

namespace kiln {

// Turns its target to absolute angles (degrees) by the shortest way.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float dstAngle);
    static RotateTo* create(float duration, float dstAngleX, float dstAngleY);
    // Works on the 3D rotation.
    static RotateTo* create(float duration, const Vec3& dstAngle3D);

    bool initWithDuration(float duration, float dstAngleX, float dstAngleY);
    bool initWithDuration(float duration, const Vec3& dstAngle3D);

    RotateTo* clone() const override;
    RotateTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo() = default;

    bool _is3D = false;
    Vec3 _dstAngle;
    Vec3 _startAngle;
    Vec3 _diffAngle;
};

}  // namespace kiln
