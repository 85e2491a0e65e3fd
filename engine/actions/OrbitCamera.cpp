/*
 * Orbits the camera eye around its centre. Start converts the current eye to spherical form and
 * uses it to fill any start value given as not-a-number. Each update then places the eye from the
 * radius and both angles, each advanced linearly by progress. Radii are kept divided by
 * FLT_EPSILON and angles in degrees, with radian copies computed at init and start.
 */
#include "actions/OrbitCamera.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kPi = 3.1415927f;
}  // namespace

OrbitCamera* OrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX) {
    return createAutoreleased(
        new (std::nothrow) OrbitCamera(), [&](OrbitCamera* action) {
            return action->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
        });
}

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX) {
    ActionInterval::initWithDuration(t);
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    // The deltas are converted at init; the start angles are converted only at start, after any
    // not-a-number has been filled.
    _radDeltaZ = deltaAngleZ * kDegreesToRadians;
    _radDeltaX = deltaAngleX * kDegreesToRadians;
    return true;
}

OrbitCamera* OrbitCamera::clone() const {
    return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::sphericalRadius(float* radius, float* zenith, float* azimuth) {
    Vec3 d(_eye.x - _center.x, _eye.y - _center.y, _eye.z - _center.z);
    // For d = (0, 3, 4): r = 5, s = 3, zenith = acos(0.8) ≈ 0.64 rad, azimuth = asin(1) = pi/2,
    // radius = 5 / FLT_EPSILON.
    float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float s = std::sqrt(d.x * d.x + d.y * d.y);
    // Both lengths are floored at FLT_EPSILON so that an eye on the z axis or at the centre
    // divides by no zero; asin(0 / s) then gives azimuth 0. An eye with negative x takes pi -
    // asin, so the azimuth covers the left half-plane.
    if (s == 0.0f) {
        s = FLT_EPSILON;
    }
    if (r == 0.0f) {
        r = FLT_EPSILON;
    }
    *zenith = std::acos(d.z / r);
    *azimuth = d.x < 0.0f ? kPi - std::asin(d.y / s) : std::asin(d.y / s);
    *radius = r / FLT_EPSILON;
}

void OrbitCamera::startWithTarget(Node* target) {
    ActionCamera::startWithTarget(target);

    float r = 0.0f;
    float zenith = 0.0f;
    float azimuth = 0.0f;
    sphericalRadius(&r, &zenith, &azimuth);
    // A NaN start value means continue from the current eye; a NaN never equals itself, hence
    // isnan.
    if (std::isnan(_radius)) {
        _radius = r;
    }
    if (std::isnan(_angleZ)) {
        _angleZ = zenith * kRadiansToDegrees;
    }
    if (std::isnan(_angleX)) {
        _angleX = azimuth * kRadiansToDegrees;
    }
    _radZ = _angleZ * kDegreesToRadians;
    _radX = _angleX * kDegreesToRadians;
}

void OrbitCamera::update(float t) {
    // Undoes the FLT_EPSILON scaling, then places the eye at centre + r * (sin za cos xa, sin za
    // sin xa, cos za).
    float r = (_radius + _deltaRadius * t) * FLT_EPSILON;
    float za = _radZ + _radDeltaZ * t;
    float xa = _radX + _radDeltaX * t;
    Vec3 eye(_center.x + std::sin(za) * std::cos(xa) * r, _center.y + std::sin(za) * std::sin(xa) * r,
             _center.z + std::cos(za) * r);
    setEye(eye);
}

}  // namespace kiln
