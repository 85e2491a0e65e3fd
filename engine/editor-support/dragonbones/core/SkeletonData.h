#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor-support/dragonbones/core/AnimationData.h"
#include "editor-support/dragonbones/core/DataTypes.h"
#include "editor-support/dragonbones/core/GeometryTypes.h"

// What a skeleton file describes: armatures with their bones, skins, slots,
// displays, hit areas and clips. Built once by the parser, read-only after.
namespace dragonBones {

class DragonBonesData;

// A hit area; nothing reads it after loading.
class IAreaData {
public:
    IAreaData() = default;
    IAreaData(const IAreaData&) = delete;
    IAreaData& operator=(const IAreaData&) = delete;
    virtual ~IAreaData() = default;
    virtual void dispose() = 0;

    AreaType areaType = AreaType::RECTANGLE;
    std::string name;
};

class RectangleData : public IAreaData {
public:
    RectangleData() { areaType = AreaType::RECTANGLE; }
    void dispose() override {}

    float width = 0;
    float height = 0;
    Transform transform;
    Point pivot;
};

class EllipseData : public IAreaData {
public:
    EllipseData() { areaType = AreaType::ELLIPSE; }
    void dispose() override {}

    float width = 0;
    float height = 0;
    Transform transform;
    Point pivot;
};

class TextData {
public:
    virtual ~TextData();
    void dispose();

    bool bold = false;
    bool italic = false;
    uint8_t size = 0;
    uint8_t alpha = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    std::string face;
    std::string text;
    AlignHType alignH = AlignHType::LEFT;
    AlignVType alignV = AlignVType::TOP;
};

class DisplayData {
public:
    DisplayData() = default;
    DisplayData(const DisplayData&) = delete;
    DisplayData& operator=(const DisplayData&) = delete;
    virtual ~DisplayData();
    void dispose();

    bool scalingGrid = false;
    int32_t scalingGridLeft = 0;
    int32_t scalingGridRight = 0;
    int32_t scalingGridTop = 0;
    int32_t scalingGridBottom = 0;
    // The sub-texture of an image, the armature of a child armature.
    std::string name;
    DisplayType type = DisplayType::IMAGE;
    Transform transform;
    Point pivot;
    TextData* textData = nullptr;  // owned
};

class SlotData {
public:
    SlotData() = default;
    SlotData(const SlotData&) = delete;
    SlotData& operator=(const SlotData&) = delete;
    virtual ~SlotData();
    void dispose();

    float zOrder = 0;
    std::string name;
    std::string parent;
    BlendMode blendMode = BlendMode::NORMAL;
    std::vector<DisplayData*> displayDataList;  // owned
};

class SkinData {
public:
    SkinData() = default;
    SkinData(const SkinData&) = delete;
    SkinData& operator=(const SkinData&) = delete;
    virtual ~SkinData();
    void dispose();

    SlotData* getSlotData(const std::string& slotName) const;

    std::string name;
    std::vector<SlotData*> slotDataList;  // owned
};

class BoneData {
public:
    BoneData() = default;
    BoneData(const BoneData&) = delete;
    BoneData& operator=(const BoneData&) = delete;
    virtual ~BoneData();
    void dispose();

    bool inheritScale = false;
    bool inheritRotation = true;
    float length = 0;
    std::string name;
    std::string parent;
    // As the file gives it, in armature space.
    Transform global;
    // Relative to the parent bone (computed by the parser).
    Transform transform;
    std::vector<IAreaData*> areaDataList;  // owned
};

class ArmatureData {
public:
    ArmatureData() = default;
    ArmatureData(const ArmatureData&) = delete;
    ArmatureData& operator=(const ArmatureData&) = delete;
    virtual ~ArmatureData();
    void dispose();

    BoneData* getBoneData(const std::string& boneName) const;
    // The default skin for an empty name; null without skins.
    SkinData* getSkinData(const std::string& skinName) const;
    // The first skin named "" or "default", else the first skin.
    SkinData* getDefaultSkinData() const;
    AnimationData* getAnimationData(const std::string& animationName) const;
    // Bones by name, the first of each name (as getBoneData finds it): for
    // walks over every bone's parent, which a linear search per bone makes
    // quadratic in long chains.
    std::unordered_map<std::string, BoneData*> boneDataByName() const;
    // Roots first: by the number of bones up to a root.
    void sortBoneDataList();

    std::string name;
    // The skeleton data that lists it (DragonBonesData::addArmatureData sets
    // it): an armature made from it holds that data.
    DragonBonesData* parentData = nullptr;
    std::vector<IAreaData*> areaDataList;            // owned
    std::vector<BoneData*> boneDataList;             // owned
    std::vector<SkinData*> skinDataList;             // owned
    std::vector<AnimationData*> animationDataList;   // owned
};

// One skeleton file.
class DragonBonesData {
public:
    DragonBonesData() = default;
    DragonBonesData(const DragonBonesData&) = delete;
    DragonBonesData& operator=(const DragonBonesData&) = delete;
    virtual ~DragonBonesData();
    void dispose();

    ArmatureData* getArmatureData(const std::string& armatureName) const;
    // Lists the armature data (owned) as this data's.
    void addArmatureData(ArmatureData* armatureData);

    // Who holds the data. Owners: each name a factory lists it under.
    // Users: each running armature that points into it. Whoever makes the
    // data may delete it until it hands it over, to a factory or with
    // release(); from then on the last owner or user to let go deletes it,
    // and an owner may take it again while a user still holds it.
    void addOwner();
    // An owner gives the data up (the maker, when there is no owner yet).
    static void release(DragonBonesData* data);
    void addUser() { ++_users; }
    void removeUser();
    int getUserCount() const { return _users; }
    int getOwnerCount() const { return _owners; }

    bool autoSearch = false;
    std::string name;
    std::vector<ArmatureData*> armatureDataList;  // owned

private:
    // Deletes the data once it was handed over and nobody holds it.
    void deleteIfUnheld();

    int _users = 0;
    int _owners = 0;
    bool _handedOver = false;
};

} // namespace dragonBones
