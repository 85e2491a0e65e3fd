#include "editor-support/dragonbones/core/SkeletonData.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "editor-support/dragonbones/core/ObjectLifetime.h"

namespace dragonBones {

namespace {
template <class T>
T* findByName(const std::vector<T*>& list, const std::string& name) {
    for (T* item : list) {
        if (item->name == name) {
            return item;
        }
    }
    return nullptr;
}

template <class T>
void disposeAll(std::vector<T*>& list) {
    for (T* item : list) {
        item->dispose();
        delete item;
    }
    list.clear();
}
} // namespace

TextData::~TextData() { dispose(); }

void TextData::dispose() {
    bold = false;
    italic = false;
    size = 0;
    alpha = red = green = blue = 0;
    width = height = 0;
    face.clear();
    text.clear();
    alignH = AlignHType::LEFT;
    alignV = AlignVType::TOP;
}

DisplayData::~DisplayData() { dispose(); }

void DisplayData::dispose() {
    scalingGrid = false;
    scalingGridLeft = scalingGridRight = scalingGridTop = scalingGridBottom = 0;
    name.clear();
    type = DisplayType::IMAGE;
    delete textData;
    textData = nullptr;
}

SlotData::~SlotData() {
    dispose();
    objectGone(this);
}

void SlotData::dispose() {
    for (DisplayData* display : displayDataList) {
        delete display;
    }
    displayDataList.clear();
    zOrder = 0;
    name.clear();
    parent.clear();
    blendMode = BlendMode::NORMAL;
}

SkinData::~SkinData() { dispose(); }

void SkinData::dispose() { disposeAll(slotDataList); }

SlotData* SkinData::getSlotData(const std::string& slotName) const { return findByName(slotDataList, slotName); }

BoneData::~BoneData() { dispose(); }

void BoneData::dispose() { disposeAll(areaDataList); }

ArmatureData::~ArmatureData() {
    dispose();
    objectGone(this);
}

void ArmatureData::dispose() {
    disposeAll(areaDataList);
    disposeAll(boneDataList);
    disposeAll(skinDataList);
    disposeAll(animationDataList);
}

BoneData* ArmatureData::getBoneData(const std::string& boneName) const { return findByName(boneDataList, boneName); }

SkinData* ArmatureData::getSkinData(const std::string& skinName) const {
    if (skinDataList.empty()) {
        return nullptr;
    }
    if (skinName.empty()) {
        return getDefaultSkinData();
    }
    return findByName(skinDataList, skinName);
}

SkinData* ArmatureData::getDefaultSkinData() const {
    if (skinDataList.empty()) {
        return nullptr;
    }
    for (SkinData* skin : skinDataList) {
        if (skin->name.empty() || skin->name == "default") {
            return skin;
        }
    }
    return skinDataList.front();
}

AnimationData* ArmatureData::getAnimationData(const std::string& animationName) const {
    return findByName(animationDataList, animationName);
}

void ArmatureData::sortBoneDataList() {
    if (boneDataList.size() < 2) {
        return;
    }
    // A cycle of parent names has no root: the count stops after as many
    // steps as there are bones.
    std::unordered_map<const BoneData*, size_t> depth;
    for (BoneData* bone : boneDataList) {
        size_t d = 1;
        const BoneData* current = bone;
        while (d <= boneDataList.size() && !current->parent.empty()) {
            current = getBoneData(current->parent);
            if (!current) {
                break;
            }
            ++d;
        }
        depth[bone] = d;
    }
    std::stable_sort(boneDataList.begin(), boneDataList.end(),
                     [&](const BoneData* a, const BoneData* b) { return depth[a] < depth[b]; });
}

DragonBonesData::~DragonBonesData() {
    dispose();
    objectGone(this);
}

void DragonBonesData::dispose() { disposeAll(armatureDataList); }

ArmatureData* DragonBonesData::getArmatureData(const std::string& armatureName) const {
    return findByName(armatureDataList, armatureName);
}

void DragonBonesData::removeUser() {
    if (_users > 0) {
        --_users;
    }
    if (_users == 0 && _released) {
        delete this;
    }
}

void DragonBonesData::release(DragonBonesData* data) {
    if (!data || data->_released) {
        return;
    }
    if (data->_users == 0) {
        delete data;
    } else {
        data->_released = true;
    }
}

} // namespace dragonBones
