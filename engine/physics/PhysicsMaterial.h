#pragma once

#include <limits>

namespace kiln {

// Mass and moment of immovable and unrotatable bodies.
constexpr float PHYSICS_INFINITY = std::numeric_limits<float>::infinity();

struct PhysicsMaterial {
    float density = 0.0f;
    float restitution = 0.0f;
    float friction = 0.0f;

    constexpr PhysicsMaterial() = default;
    constexpr PhysicsMaterial(float aDensity, float aRestitution, float aFriction)
        : density(aDensity), restitution(aRestitution), friction(aFriction) {}
};

// A restitution or friction as the physics library accepts it: it ends the
// process on a negative one, and an infinite or missing one turns impulses
// into NaN. Negative and NaN values become 0, infinite ones the largest float.
inline float physicsCoefficient(float value) {
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value < std::numeric_limits<float>::max() ? value : std::numeric_limits<float>::max();
}

constexpr PhysicsMaterial PHYSICSSHAPE_MATERIAL_DEFAULT(0.0f, 0.5f, 0.5f);
constexpr PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT(0.1f, 0.5f, 0.5f);

} // namespace kiln
