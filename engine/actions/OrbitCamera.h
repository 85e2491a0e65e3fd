#pragma once

#include "actions/ActionCamera.h"

namespace kiln {

// Moves the camera eye over a sphere around the centre: radius in units of
// FLT_EPSILON, angle z from the z axis and angle x in the x-y plane, both in
// degrees. Not-a-number start values continue from the current eye.
class OrbitCamera : public ActionCamera {
public:
    static OrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);

    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);

    // The current eye relative to the centre, in spherical form (radians).
    void sphericalRadius(float* radius, float* zenith, float* azimuth);

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    OrbitCamera() = default;

    float _radius = 0.0f;
    float _deltaRadius = 0.0f;
    float _angleZ = 0.0f;
    float _deltaAngleZ = 0.0f;
    float _angleX = 0.0f;
    float _deltaAngleX = 0.0f;
    float _radZ = 0.0f;
    float _radDeltaZ = 0.0f;
    float _radX = 0.0f;
    float _radDeltaX = 0.0f;
};

}  // namespace kiln
