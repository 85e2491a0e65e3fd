#pragma once

#include "core/math/Mat4.h"
#include "core/math/Vec3.h"
#include "renderer/MeshLightSource.h"
#include "scene/Node.h"

namespace kiln {

// LightType is the renderer's (renderer/MeshLightSource.h): mesh commands
// read the lights as plain values.

// Bits matched against the light masks of sprites and mesh commands.
enum class LightFlag : unsigned int {
    LIGHT0 = 1u,
    LIGHT1 = 1u << 1,
    LIGHT2 = 1u << 2,
    LIGHT3 = 1u << 3,
    LIGHT4 = 1u << 4,
    LIGHT5 = 1u << 5,
    LIGHT6 = 1u << 6,
    LIGHT7 = 1u << 7,
    LIGHT8 = 1u << 8,
    LIGHT9 = 1u << 9,
    LIGHT10 = 1u << 10,
    LIGHT11 = 1u << 11,
    LIGHT12 = 1u << 12,
    LIGHT13 = 1u << 13,
    LIGHT14 = 1u << 14,
    LIGHT15 = 1u << 15,
    LIGHT16 = 1u << 16,
    LIGHT17 = 1u << 17,
    LIGHT18 = 1u << 18,
    LIGHT19 = 1u << 19,
    LIGHT20 = 1u << 20,
    LIGHT21 = 1u << 21,
    LIGHT22 = 1u << 22,
    LIGHT23 = 1u << 23,
    LIGHT24 = 1u << 24,
    LIGHT25 = 1u << 25,
    LIGHT26 = 1u << 26,
    LIGHT27 = 1u << 27,
    LIGHT28 = 1u << 28,
    LIGHT29 = 1u << 29,
    LIGHT30 = 1u << 30,
    LIGHT31 = 1u << 31,
};

// A scene light. Its colour is the node colour, its position the node
// position and its direction the node's -Z axis. While in a running scene it
// is in the scene's light list, which the 3D sprites read, and which mesh
// commands read through the renderer's light source (installed when the
// first light enters a scene).
class BaseLight : public Node {
public:
    // Kept for the older spelling of the directional kind.
    using Type = LightType;

    virtual LightType getLightType() const = 0;

    float getIntensity() const { return _intensity; }
    void setIntensity(float intensity) { _intensity = intensity; }
    LightFlag getLightFlag() const { return _lightFlag; }
    void setLightFlag(LightFlag flag) { _lightFlag = flag; }
    void setLightFlag(unsigned int flag) { _lightFlag = static_cast<LightFlag>(flag); }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }

    void onEnter() override;
    void onExit() override;

protected:
    BaseLight() = default;
    ~BaseLight() override = default;

    // Turns the node so that its -Z axis points along the direction.
    void setRotationFromDirection(const Vec3& direction);

    static Vec3 negatedThirdColumn(const Mat4& m) { return Vec3(-m.m[8], -m.m[9], -m.m[10]); }

    float _intensity = 1.0f;
    LightFlag _lightFlag = LightFlag::LIGHT0;
    bool _enabled = true;
};

class DirectionLight : public BaseLight {
public:
    static DirectionLight* create(const Vec3& direction, const Color3B& color);

    LightType getLightType() const override { return LightType::DIRECTION; }
    void setDirection(const Vec3& dir) { setRotationFromDirection(dir); }
    // Not normalised: the length follows the node's Z scale.
    Vec3 getDirection() const { return negatedThirdColumn(getNodeToParentTransform()); }
    Vec3 getDirectionInWorld() const { return negatedThirdColumn(getNodeToWorldTransform()); }

protected:
    DirectionLight() = default;
    ~DirectionLight() override = default;
};

class PointLight : public BaseLight {
public:
    static PointLight* create(const Vec3& position, const Color3B& color, float range);

    LightType getLightType() const override { return LightType::POINT; }
    float getRange() const { return _range; }
    void setRange(float range) { _range = range; }

protected:
    PointLight() = default;
    ~PointLight() override = default;

    float _range = 0.0f;
};

class SpotLight : public BaseLight {
public:
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range);

    LightType getLightType() const override { return LightType::SPOT; }
    void setDirection(const Vec3& dir) { setRotationFromDirection(dir); }
    Vec3 getDirection() const { return negatedThirdColumn(getNodeToParentTransform()); }
    Vec3 getDirectionInWorld() const { return negatedThirdColumn(getNodeToWorldTransform()); }

    void setRange(float range) { _range = range; }
    float getRange() const { return _range; }
    void setInnerAngle(float angle);
    float getInnerAngle() const { return _innerAngle; }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    void setOuterAngle(float outerAngle);
    float getOuterAngle() const { return _outerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

protected:
    SpotLight() = default;
    ~SpotLight() override = default;

    float _range = 0.0f;
    float _innerAngle = 0.0f;
    float _cosInnerAngle = 1.0f;
    float _outerAngle = 0.0f;
    float _cosOuterAngle = 1.0f;
};

class AmbientLight : public BaseLight {
public:
    static AmbientLight* create(const Color3B& color);

    LightType getLightType() const override { return LightType::AMBIENT; }

protected:
    AmbientLight() = default;
    ~AmbientLight() override = default;
};

} // namespace kiln
