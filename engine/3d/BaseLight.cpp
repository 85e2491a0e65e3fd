/*
 * Handles scene-light bookkeeping and construction. Entering a scene adds the light once to the
 * scene's light list, leaving removes it, and entering also installs a light source that the mesh
 * renderer reads. On each call, that source rebuilds a flat list of every light in the running
 * scene, filling the fields each kind uses. Directional and spot lights get their direction by
 * turning the node so that its -Z axis points along it.
 */
#include "3d/BaseLight.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Scene.h"
#include "scene/SceneServices.h"

namespace kiln {

namespace {

// 180 / pi in single precision.
constexpr float kDegrees = 57.29578f;

// The translation part of the column-major world matrix, elements 12 to 14.
Vec3 worldPosition(const BaseLight* light) {
    const Mat4 world = light->getNodeToWorldTransform();
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

// The running scene's lights, as mesh commands read them when they draw.
class RunningSceneLights final : public MeshLightSource {
public:
    void getLights(std::vector<MeshLight>& lights) override {
        // The list is rebuilt from scratch on each call, and it stays empty when there is no
        // running scene.
        lights.clear();
        SceneServices* services = SceneServices::get();
        Scene* scene = services ? services->getRunningScene() : nullptr;
        if (!scene) {
            return;
        }
        for (const BaseLight* light : scene->getLights()) {
            MeshLight values;
            values.type = light->getLightType();
            values.enabled = light->isEnabled();
            values.flag = static_cast<unsigned int>(light->getLightFlag());
            values.color = light->getDisplayedColor();
            values.intensity = light->getIntensity();
            // The cast follows the reported type, so each subclass has to return its own kind from
            // getLightType. Ambient lights carry only the common fields.
            switch (values.type) {
            case LightType::DIRECTION:
                values.direction = static_cast<const DirectionLight*>(light)->getDirectionInWorld();
                break;
            case LightType::POINT:
                values.position = worldPosition(light);
                values.range = static_cast<const PointLight*>(light)->getRange();
                break;
            case LightType::SPOT: {
                const auto* spot = static_cast<const SpotLight*>(light);
                values.position = worldPosition(light);
                values.direction = spot->getDirectionInWorld();
                values.range = spot->getRange();
                values.cosInnerAngle = spot->getCosInnerAngle();
                values.cosOuterAngle = spot->getCosOuterAngle();
                break;
            }
            case LightType::AMBIENT:
                break;
            }
            lights.push_back(values);
        }
    }
};

// One source shared by every light, living for the whole program.
RunningSceneLights g_runningSceneLights;

} // namespace

void BaseLight::onEnter() {
    // Installs only when a different source, or none, is in place, so later lights entering do not
    // repeat it.
    if (MeshLightSource::get() != &g_runningSceneLights) {
        MeshLightSource::install(&g_runningSceneLights);
    }
    if (Scene* scene = getScene()) {
        auto& lights = scene->_lights;
        // The search keeps the list free of duplicates if onEnter runs twice without an onExit.
        if (std::find(lights.begin(), lights.end(), this) == lights.end()) {
            lights.push_back(this);
        }
    }
    Node::onEnter();
}

void BaseLight::onExit() {
    if (Scene* scene = getScene()) {
        auto& lights = scene->_lights;
        auto it = std::find(lights.begin(), lights.end(), this);
        if (it != lights.end()) {
            lights.erase(it);
        }
    }
    Node::onExit();
}

void BaseLight::setRotationFromDirection(const Vec3& direction) {
    const float x = direction.x;
    const float y = direction.y;
    const float z = direction.z;
    // Yaw and pitch in degrees for the -Z axis. For example, (0, 0, -1) gives 0 and 0, and (1, 0,
    // 0) gives rotY = atan2(-1, -0) = -90 degrees, which turns -Z onto +X.
    const float rotY = std::atan2(-x, -z) * kDegrees;
    // Pitch comes from the height over the horizontal length; only ratios enter atan2, so the
    // direction need not be normalised.
    const float rotX = -(std::atan2(-y, std::sqrt(x * x + z * z)) * kDegrees);
    setRotation3D(Vec3(rotX, rotY, 0.0f));
}

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color) {
    return createAutoreleased(new (std::nothrow) DirectionLight(), [&](DirectionLight* light) {
        if (!light->init()) {
            return false;
        }
        light->setRotationFromDirection(direction);
        light->setColor(color);
        return true;
    });
}

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range) {
    return createAutoreleased(new (std::nothrow) PointLight(), [&](PointLight* light) {
        if (!light->init()) {
            return false;
        }
        light->setPosition3D(position);
        light->setColor(color);
        // Stored as given, with no check on sign or size.
        light->_range = range;
        return true;
    });
}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range) {
    return createAutoreleased(new (std::nothrow) SpotLight(), [&](SpotLight* light) {
        if (!light->init()) {
            return false;
        }
        light->setRotationFromDirection(direction);
        light->setPosition3D(position);
        light->setColor(color);
        // The angles go through std::cos, so they are radians; the cosines are what the light list
        // hands to mesh commands.
        light->setInnerAngle(innerAngle);
        light->setOuterAngle(outerAngle);
        light->_range = range;
        return true;
    });
}

void SpotLight::setInnerAngle(float angle) {
    _innerAngle = angle;
    // The cosine is cached here so that building the light list costs no trigonometry per frame.
    _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float outerAngle) {
    _outerAngle = outerAngle;
    _cosOuterAngle = std::cos(outerAngle);
}

AmbientLight* AmbientLight::create(const Color3B& color) {
    return createAutoreleased(new (std::nothrow) AmbientLight(), [&](AmbientLight* light) {
        if (!light->init()) {
            return false;
        }
        light->setColor(color);
        return true;
    });
}

} // namespace kiln
