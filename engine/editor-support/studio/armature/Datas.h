#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "core/Map.h"
#include "core/Ref.h"
#include "core/Types.h"
#include "core/Vector.h"
#include "core/math/Vec2.h"
#include "editor-support/studio/armature/ArmatureDefine.h"

// The armature records: loaded once from an editor export, then shared by
// every armature built from them. Each has a public default constructor and
// a `create` that returns it autoreleased.
namespace kilnstudio {

// Transform and colour of a bone or key frame. Angles in radians.
class BaseData : public kiln::Ref {
public:
    static BaseData* create();
    BaseData();
    ~BaseData() override;

    virtual void copy(const BaseData* node);
    // This record becomes to - from (the change a tween applies).
    virtual void subtract(BaseData* from, BaseData* to, bool limit);
    virtual void setColor(const kiln::Color4B& color);
    virtual kiln::Color4B getColor();

    float x = 0;
    float y = 0;
    int zOrder = 0;
    // Angle of the y axis from +y towards +x.
    float skewX = 0;
    // Angle of the x axis from +x towards +y.
    float skewY = 0;
    float scaleX = 1;
    float scaleY = 1;
    // Extra full turns added when tweening towards this record.
    float extraTurns = 0;
    bool hasColor = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

class DisplayData : public kiln::Ref {
public:
    static DisplayData* create();
    DisplayData();
    ~DisplayData() override;

    // The name with everything from its last "." removed.
    static std::string changeDisplayToTexture(const std::string& displayName);

    virtual void copy(DisplayData* displayData);

    int displayType = CS_DISPLAY_MAX;
    std::string displayName;
};

class SpriteDisplayData : public DisplayData {
public:
    static SpriteDisplayData* create();
    SpriteDisplayData();
    void copy(DisplayData* displayData) override;

    // The skin's transform relative to its bone.
    BaseData skinData;
};

class ArmatureDisplayData : public DisplayData {
public:
    static ArmatureDisplayData* create();
    ArmatureDisplayData();
};

class ParticleDisplayData : public DisplayData {
public:
    static ParticleDisplayData* create();
    ParticleDisplayData();
};

class BoneData : public BaseData {
public:
    static BoneData* create();
    BoneData();
    ~BoneData() override;
    virtual bool init();

    void addDisplayData(DisplayData* displayData);
    // Null outside the list.
    DisplayData* getDisplayData(int index);

    std::string name;
    std::string parentName;
    kiln::Vector<DisplayData*> displays;
};

class ArmatureData : public kiln::Ref {
public:
    static ArmatureData* create();
    ArmatureData();
    ~ArmatureData() override;
    bool init();

    void addBoneData(BoneData* boneData);
    BoneData* getBoneData(const std::string& boneName);

    std::string name;
    kiln::Map<std::string, BoneData*> bones;
    float dataVersion = 0.1f;
};

class FrameData : public BaseData {
public:
    static FrameData* create();
    FrameData();
    ~FrameData() override;

    // Copies the transform and colour and, from a frame, the length, display,
    // easing with its parameters, blending and tween switch.
    void copy(const BaseData* baseData) override;

    int frameIndex = 0;
    int duration = 1;
    int easing = 0;
    int easingParamCount = 0;
    float* easingParams = nullptr;
    bool tweenEnabled = true;
    int displayIndex = 0;
    kiln::BlendFunc blendFunc = kiln::BlendFunc::ALPHA_PREMULTIPLIED;
    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;

private:
    FrameData(const FrameData&) = delete;
    FrameData& operator=(const FrameData&) = delete;
};

class MovementBoneData : public kiln::Ref {
public:
    static MovementBoneData* create();
    MovementBoneData();
    ~MovementBoneData() override;
    virtual bool init();

    void addFrameData(FrameData* frameData);
    // Null outside the list.
    FrameData* getFrameData(int index);

    float delay = 0;
    float scale = 1;
    float duration = 0;
    std::string name;
    kiln::Vector<FrameData*> frames;
};

class MovementData : public kiln::Ref {
public:
    static MovementData* create();
    MovementData();
    ~MovementData() override;

    void addMovementBoneData(MovementBoneData* movBoneData);
    MovementBoneData* getMovementBoneData(const std::string& boneName);

    std::string name;
    int duration = 0;
    float scale = 1;
    // Blend-in length from the previous movement, in frames.
    int fadeInFrames = 0;
    // Length of one pass of the movement, in frames (0: its duration).
    int tweenDuration = 0;
    bool loop = true;
    int easing = 0;
    kiln::Map<std::string, MovementBoneData*> boneMovements;
};

class AnimationData : public kiln::Ref {
public:
    static AnimationData* create();
    AnimationData();
    ~AnimationData() override;

    void addMovement(MovementData* movData);
    MovementData* getMovement(const std::string& movementName);
    ssize_t getMovementCount();

    std::string name;
    kiln::Map<std::string, MovementData*> movements;
    std::vector<std::string> movementOrder;
};

class ContourData : public kiln::Ref {
public:
    static ContourData* create();
    ContourData();
    ~ContourData() override;
    virtual bool init();
    virtual void addVertex(kiln::Vec2& vertex);

    std::vector<kiln::Vec2> vertices;
};

class TextureData : public kiln::Ref {
public:
    static TextureData* create();
    TextureData();
    ~TextureData() override;
    virtual bool init();

    void addContourData(ContourData* contourData);
    // Null outside the list.
    ContourData* getContourData(int index);

    float height = 0;
    float width = 0;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string name;
    kiln::Vector<ContourData*> contours;
};

} // namespace kilnstudio
