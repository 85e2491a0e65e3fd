/*
 * Loads skeletal animations from files through the 3D bundle and shares them through a cache that
 * is created on first use. create looks up a key made of the full path, "#" and the name; on a
 * miss it loads the data, builds the curves and stores the result. init turns each bone's key
 * lists into retained translation, rotation and scale curves, held in one Curve per bone name. The
 * cache retains what it stores and releases it when the animation is removed or the cache is
 * destroyed.
 */
#include "3d/Animation3D.h"

#include <new>
#include <type_traits>
#include <vector>

#include "3d/Bundle3D.h"
#include "platform/FileUtils.h"

namespace kiln {

namespace {
// Created by the first getInstance call and reset to null by destroyInstance, so a later
// getInstance builds a fresh, empty cache.
Animation3DCache* s_animationCache = nullptr;
}

Animation3D::Curve::~Curve() {
    KILN_SAFE_RELEASE(translateCurve);
    KILN_SAFE_RELEASE(rotCurve);
    KILN_SAFE_RELEASE(scaleCurve);
}

Animation3D* Animation3D::create(const std::string& filename, const std::string& animationName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    const std::string key = fullPath + "#" + animationName;
    // A cached animation is returned as it is, so every caller with the same path and name shares
    // one object.
    if (Animation3D* cached = Animation3DCache::getInstance()->getAnimation(key)) {
        return cached;
    }
    auto* animation = new (std::nothrow) Animation3D();
    if (!animation) {
        return nullptr;
    }
    if (!animation->initWithFile(fullPath, animationName)) {
        delete animation;
        return nullptr;
    }
    // The cache takes its own retain here, and autorelease hands the creation reference to the
    // pool.
    Animation3DCache::getInstance()->addAnimation(key, animation);
    animation->autorelease();
    return animation;
}

bool Animation3D::initWithFile(const std::string& filename, const std::string& animationName) {
    Bundle3D* bundle = Bundle3D::getInstance();
    Animation3DData data;
    if (!bundle || !bundle->load(filename) || !bundle->loadAnimationData(animationName, &data)) {
        return false;
    }
    return init(data);
}

bool Animation3D::init(const Animation3DData& data) {
    _duration = data.totalTime;
    // There is one Curve per bone name, made the first time any channel names that bone, so a
    // bone's three channels share it. If the allocation fails, that bone is skipped.
    auto curveOf = [this](const std::string& name) {
        Curve*& curve = _boneCurves[name];
        if (!curve) {
            curve = new (std::nothrow) Curve();
        }
        return curve;
    };
    // Scratch buffers reused for every bone and channel; they are cleared per bone before its keys
    // are copied.
    std::vector<float> times;
    std::vector<float> values;
    // Builds one kind of curve (the member `slot` of each bone's curves) from
    // its keys; push appends one key's value components.
    auto fill = [&](const auto& keysByBone, auto slot, auto push) {
        for (const auto& entry : keysByBone) {
            Curve* curve = curveOf(entry.first);
            // A bone with no keys for this channel keeps whatever curve the slot already held,
            // null on a fresh animation.
            if (!curve || entry.second.empty()) {
                continue;
            }
            times.clear();
            values.clear();
            for (const auto& key : entry.second) {
                times.push_back(key.time);
                push(key.value);
            }
            // slot is a pointer to member: curve->*slot is the translation, rotation or scale
            // pointer, and CurveType is the 3- or 4-component curve type it points to.
            auto*& target = curve->*slot;
            using CurveType = std::remove_pointer_t<std::remove_reference_t<decltype(target)>>;
            // Releasing the old curve lets a repeated init replace curves instead of stacking
            // them. create returns an autoreleased curve, so the retain makes the Curve its owner
            // until ~Curve releases it.
            KILN_SAFE_RELEASE(target);
            target = CurveType::create(times.data(), values.data(), static_cast<int>(times.size()));
            KILN_SAFE_RETAIN(target);
        }
    };
    auto pushXyz = [&values](const auto& v) { values.insert(values.end(), {v.x, v.y, v.z}); };
    // Rotation keys give four floats each: two keys yield eight values, x, y, z and w per key.
    auto pushXyzw = [&values](const auto& v) { values.insert(values.end(), {v.x, v.y, v.z, v.w}); };
    fill(data.translationKeys, &Curve::translateCurve, pushXyz);
    fill(data.rotationKeys, &Curve::rotCurve, pushXyzw);
    fill(data.scaleKeys, &Curve::scaleCurve, pushXyz);
    // Always succeeds; bones whose key lists are all empty get a Curve with no channels.
    return true;
}

Animation3D::~Animation3D() {
    for (auto& entry : _boneCurves) {
        // Deleting each Curve runs ~Curve, which releases its channel curves.
        delete entry.second;
    }
}

Animation3D::Curve* Animation3D::getBoneCurveByName(const std::string& name) const {
    auto it = _boneCurves.find(name);
    return it == _boneCurves.end() ? nullptr : it->second;
}

Animation3DCache* Animation3DCache::getInstance() {
    if (!s_animationCache) {
        s_animationCache = new (std::nothrow) Animation3DCache();
    }
    return s_animationCache;
}

void Animation3DCache::destroyInstance() {
    delete s_animationCache;
    s_animationCache = nullptr;
}

Animation3DCache::~Animation3DCache() { removeAllAnimations(); }

Animation3D* Animation3DCache::getAnimation(const std::string& key) const {
    auto it = _animations.find(key);
    return it == _animations.end() ? nullptr : it->second;
}

void Animation3DCache::addAnimation(const std::string& key, Animation3D* animation) {
    // A key that is already present keeps its first animation, and the newcomer is not retained.
    if (!animation || _animations.count(key)) {
        return;
    }
    animation->retain();
    _animations[key] = animation;
}

void Animation3DCache::removeAllAnimations() {
    for (auto& entry : _animations) {
        entry.second->release();
    }
    _animations.clear();
}

void Animation3DCache::removeUnusedAnimation() {
    for (auto it = _animations.begin(); it != _animations.end();) {
        // A count of 1 means only the cache's own retain is left, so the animation is released and
        // dropped.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _animations.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace kiln
