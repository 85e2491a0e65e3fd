#pragma once

#include <string>

#include "editor-support/dragonbones/core/DataTypes.h"

namespace dragonBones {

class AnimationData;
class ArmatureData;
class BoneData;
class DragonBonesData;
class TextureAtlasData;
class Transform;
class TransformFrame;
class TransformTimeline;

// The format-independent processing of freshly read skeleton data: bone
// transforms relative to their parents, key frames relative to the setup pose
// and to their timeline's first frame with unwrapped rotations, and the bones
// a clip leaves alone.
class BaseDataParser {
public:
    virtual ~BaseDataParser() = default;
    virtual TextureAtlasData* parseTextureAtlasData(const void* rawData, float scale = 1.f) = 0;
    virtual DragonBonesData* parseDragonBonesData(const void* rawData, float scale = 1.f) = 0;

    static AlignHType getAlignHType(const std::string& text);
    static AlignVType getAlignVType(const std::string& text);
    static void transformArmatureData(ArmatureData* armatureData);
    static void addHideTimeline(AnimationData* animationData, const ArmatureData* armatureData);
    static void transformAnimationData(AnimationData* animationData, const ArmatureData* armatureData);
    static void setFrameTransform(const AnimationData* animationData, const ArmatureData* armatureData,
                                  const BoneData* boneData, TransformFrame* frame);
    static void getTimelineTransform(const TransformTimeline* timeline, int position, Transform* transform,
                                     bool isGlobal);
};

} // namespace dragonBones
