#pragma once

#include <string>

#include "core/Map.h"
#include "core/Ref.h"
#include "core/Value.h"

namespace kiln {

class Animation;

// The process-wide registry of animations by name; loads animation property
// lists of versions 1 and 2 (and the sprite-frame lists they name).
class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    ~AnimationCache() override;

    bool init();

    // Replaces (and releases) an animation of the same name.
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    Animation* getAnimation(const std::string& name);

    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);
    void addAnimationsWithFile(const std::string& plist);

protected:
    AnimationCache() = default;

    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

    Map<std::string, Animation*> _animations;
};

} // namespace kiln
