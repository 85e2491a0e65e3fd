#pragma once

#include "actions/ActionInterval.h"
#include "core/math/Vec3.h"

namespace kiln {

class ReverseTime;

// Gives its target an additional transform built from a look-at matrix (eye,
// centre, up) about the target's anchor point, whenever one of them changes.
class ActionCamera : public ActionInterval {
public:
    // Duration 0 as constructed; scripts build camera actions this way.
    ActionCamera();

    const Vec3& getEye() const { return _eye; }
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    const Vec3& getCenter() const { return _center; }
    void setCenter(const Vec3& center);
    const Vec3& getUp() const { return _up; }
    void setUp(const Vec3& up);

    // A camera action has no creation parameters: the clone has the defaults.
    ActionCamera* clone() const override;
    // Plays a clone of this action backwards.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float) override {}

protected:
    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

}  // namespace kiln
