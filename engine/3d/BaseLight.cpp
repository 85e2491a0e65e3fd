#include "3d/BaseLight.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "scene/Scene.h"

namespace kiln {

namespace {

// 180 / pi in single precision.
constexpr float kDegrees = 57.29578f;

} // namespace

void BaseLight::onEnter() {
    if (Scene* scene = getScene()) {
        auto& lights = scene->_lights;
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
    const float rotY = std::atan2(-x, -z) * kDegrees;
    const float rotX = -(std::atan2(-y, std::sqrt(x * x + z * z)) * kDegrees);
    setRotation3D(Vec3(rotX, rotY, 0.0f));
}

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color) {
    auto* light = new (std::nothrow) DirectionLight();
    if (!light || !light->init()) {
        delete light;
        return nullptr;
    }
    light->autorelease();
    {
        light->setRotationFromDirection(direction);
        light->setColor(color);
    }
    return light;
}

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range) {
    auto* light = new (std::nothrow) PointLight();
    if (!light || !light->init()) {
        delete light;
        return nullptr;
    }
    light->autorelease();
    {
        light->setPosition3D(position);
        light->setColor(color);
        light->_range = range;
    }
    return light;
}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range) {
    auto* light = new (std::nothrow) SpotLight();
    if (!light || !light->init()) {
        delete light;
        return nullptr;
    }
    light->autorelease();
    {
        light->setRotationFromDirection(direction);
        light->setPosition3D(position);
        light->setColor(color);
        light->setInnerAngle(innerAngle);
        light->setOuterAngle(outerAngle);
        light->_range = range;
    }
    return light;
}

void SpotLight::setInnerAngle(float angle) {
    _innerAngle = angle;
    _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float outerAngle) {
    _outerAngle = outerAngle;
    _cosOuterAngle = std::cos(outerAngle);
}

AmbientLight* AmbientLight::create(const Color3B& color) {
    auto* light = new (std::nothrow) AmbientLight();
    if (!light || !light->init()) {
        delete light;
        return nullptr;
    }
    light->autorelease();
    {
        light->setColor(color);
    }
    return light;
}

} // namespace kiln
