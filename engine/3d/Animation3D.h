#pragma once

#include <string>
#include <unordered_map>

#include "3d/AnimationCurve.h"
#include "3d/Bundle3DData.h"
#include "core/Ref.h"

namespace kiln {

// One skeletal animation: per bone name, translation, rotation and scale
// curves, with the animation's duration. Shared through Animation3DCache.
class Animation3D : public Ref {
public:
    using Vec3Curve = AnimationCurve<3>;
    using QuatCurve = AnimationCurve<4>;

    struct Curve {
        Vec3Curve* translateCurve = nullptr;
        QuatCurve* rotCurve = nullptr;
        Vec3Curve* scaleCurve = nullptr;
        Curve() = default;
        Curve(const Curve&) = delete;
        Curve& operator=(const Curve&) = delete;
        ~Curve();
    };

    // The shared animation named `animationName` of the file (the first one
    // for an empty name), or null.
    static Animation3D* create(const std::string& filename, const std::string& animationName = "");

    bool init(const Animation3DData& data);
    bool initWithFile(const std::string& filename, const std::string& animationName);

    Curve* getBoneCurveByName(const std::string& name) const;
    float getDuration() const { return _duration; }
    const std::unordered_map<std::string, Curve*>& getBoneCurves() const { return _boneCurves; }

protected:
    Animation3D() = default;
    ~Animation3D() override;

    std::unordered_map<std::string, Curve*> _boneCurves;
    float _duration = 0.0f;
};

// Animations by full path, "#" and animation name.
class Animation3DCache {
public:
    static Animation3DCache* getInstance();
    static void destroyInstance();

    Animation3D* getAnimation(const std::string& key) const;
    void addAnimation(const std::string& key, Animation3D* animation);
    void removeAllAnimations();
    void removeUnusedAnimation();

protected:
    Animation3DCache() = default;
    ~Animation3DCache();

    std::unordered_map<std::string, Animation3D*> _animations;
};

} // namespace kiln
