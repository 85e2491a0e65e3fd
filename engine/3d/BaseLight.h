#pragma once

#include <algorithm>
#include <cmath>
#include <new>

#include "core/math/Mat4.h"
#include "core/math/Vec3.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace kiln {

// Scene lights, in the least form the renderer's mesh command reads: kind,
// intensity, light flag, enabled flag, plus the per-kind geometry. Header
// only until the 3D module gives them their own sources.
class BaseLight : public Node {
public:
    enum class LightType : int { DIRECTIONAL = 0, POINT = 1, SPOT = 2, AMBIENT = 3 };

    virtual LightType getLightType() const = 0;

    float getIntensity() const { return _intensity; }
    void setIntensity(float intensity) { _intensity = intensity; }
    int getLightFlag() const { return _lightFlag; }
    void setLightFlag(int flag) { _lightFlag = flag; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }

    // A light joins its scene's light list before the node enters and
    // leaves it before the node exits.
    void onEnter() override {
        if (Scene* scene = getScene()) {
            auto& lights = scene->_lights;
            if (std::find(lights.begin(), lights.end(), this) == lights.end()) {
                lights.push_back(this);
            }
        }
        Node::onEnter();
    }

    void onExit() override {
        if (Scene* scene = getScene()) {
            auto& lights = scene->_lights;
            auto it = std::find(lights.begin(), lights.end(), this);
            if (it != lights.end()) {
                lights.erase(it);
            }
        }
        Node::onExit();
    }

protected:
    BaseLight() = default;

    // The negated third column of the node-to-world transform (not normalised).
    Vec3 directionInWorld() const {
        const Mat4 m = getNodeToWorldTransform();
        return Vec3(-m.m[8], -m.m[9], -m.m[10]);
    }

    float _intensity = 1.0f;
    int _lightFlag = 1;
    bool _enabled = true;
};

class DirectionLight : public BaseLight {
public:
    static DirectionLight* create(const Vec3& direction, const Color3B& color) {
        auto* light = new (std::nothrow) DirectionLight();
        if (light && light->init()) {
            light->setRotationFromDirection(direction);
            light->setColor(color);
            light->autorelease();
            return light;
        }
        delete light;
        return nullptr;
    }
    LightType getLightType() const override { return LightType::DIRECTIONAL; }
    Vec3 getDirectionInWorld() const { return directionInWorld(); }

protected:
    // Points the node's -Z axis along the direction (yaw then pitch).
    void setRotationFromDirection(const Vec3& direction) {
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                       direction.z * direction.z);
        if (length <= 0.0f) {
            return;
        }
        const float x = direction.x / length;
        const float y = direction.y / length;
        const float z = direction.z / length;
        const float toDegrees = 57.29577951f;
        const float yaw = std::atan2(-x, -z) * toDegrees;
        const float pitch = std::asin(y) * toDegrees;
        setRotation3D(Vec3(pitch, yaw, 0.0f));
    }
};

class PointLight : public BaseLight {
public:
    static PointLight* create(const Vec3& position, const Color3B& color, float range) {
        auto* light = new (std::nothrow) PointLight();
        if (light && light->init()) {
            light->setPosition3D(position);
            light->setColor(color);
            light->_range = range;
            light->autorelease();
            return light;
        }
        delete light;
        return nullptr;
    }
    LightType getLightType() const override { return LightType::POINT; }
    float getRange() const { return _range; }

protected:
    float _range = 0.0f;
};

class SpotLight : public BaseLight {
public:
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range) {
        auto* light = new (std::nothrow) SpotLight();
        if (light && light->init()) {
            light->setPosition3D(position);
            light->setColor(color);
            light->_direction = direction;
            light->setInnerAngle(innerAngle);
            light->setOuterAngle(outerAngle);
            light->_range = range;
            light->autorelease();
            return light;
        }
        delete light;
        return nullptr;
    }
    LightType getLightType() const override { return LightType::SPOT; }
    Vec3 getDirectionInWorld() const { return directionInWorld(); }
    void setInnerAngle(float angle) { _cosInnerAngle = std::cos(angle); }
    void setOuterAngle(float angle) { _cosOuterAngle = std::cos(angle); }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }
    float getRange() const { return _range; }

protected:
    Vec3 _direction;
    float _cosInnerAngle = 1.0f;
    float _cosOuterAngle = 1.0f;
    float _range = 0.0f;
};

class AmbientLight : public BaseLight {
public:
    static AmbientLight* create(const Color3B& color) {
        auto* light = new (std::nothrow) AmbientLight();
        if (light && light->init()) {
            light->setColor(color);
            light->autorelease();
            return light;
        }
        delete light;
        return nullptr;
    }
    LightType getLightType() const override { return LightType::AMBIENT; }
};

} // namespace kiln
