#pragma once

#include <vector>

#include "core/Types.h"
#include "core/math/Vec3.h"

namespace kiln {

enum class LightType : int {
    DIRECTION = 0,
    POINT = 1,
    SPOT = 2,
    AMBIENT = 3,
};

// One light as mesh commands read it: its switches and colour, and its place
// and direction in world space.
struct MeshLight {
    LightType type = LightType::AMBIENT;
    bool enabled = true;
    unsigned int flag = 1u;  // matched against a command's light mask
    Color3B color;           // the light's displayed colour
    float intensity = 1.0f;
    Vec3 position;   // point and spot lights
    Vec3 direction;  // direction and spot lights; not normalised
    float range = 0.0f;
    float cosInnerAngle = 1.0f;
    float cosOuterAngle = 1.0f;
};

// Where mesh commands find the lights of the running scene when they draw.
// The lights are nodes of the 3D area, above the renderer, which installs its
// source when its first light enters a scene; without a source meshes draw
// unlit.
class MeshLightSource {
public:
    static MeshLightSource* get();
    // Replaces the installed source (null removes it); it is not owned.
    static void install(MeshLightSource* source);

    // Fills `lights` (emptied first) with the lights that shine now.
    virtual void getLights(std::vector<MeshLight>& lights) = 0;

protected:
    ~MeshLightSource() = default;
};

} // namespace kiln
