/*
 * Implements the skeleton data tree: DragonBonesData owns its armature data, which owns areas,
 * bones, skins and animations; skins own slots, slots their displays. Each dispose resets or
 * deletes what its object holds, and destructors run dispose again, some then reporting through
 * objectGone. Lookups are linear by name; sortBoneDataList orders bones parents first.
 * DragonBonesData counts owners and users and deletes itself once handed over with neither left.
 */
#include "editor-support/dragonbones/core/SkeletonData.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "editor-support/dragonbones/core/BoneVisitCounter.h"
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
    // Each item's dispose runs before delete, and its destructor runs dispose again; the list is
    // left empty so disposing the owner twice deletes nothing twice.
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

BoneData* ArmatureData::getBoneData(const std::string& boneName) const {
    // Unlike the other lookups, this one counts each bone it looks at in BoneVisitCounter.
    return BoneVisitCounter::findByName(boneDataList, boneName);
}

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
        // An unnamed skin or one named "default" wins; with neither, the first skin is used, so a
        // nonempty list never yields null.
        if (skin->name.empty() || skin->name == "default") {
            return skin;
        }
    }
    return skinDataList.front();
}

AnimationData* ArmatureData::getAnimationData(const std::string& animationName) const {
    return findByName(animationDataList, animationName);
}

std::unordered_map<std::string, BoneData*> ArmatureData::boneDataByName() const {
    std::unordered_map<std::string, BoneData*> byName;
    byName.reserve(boneDataList.size());
    for (BoneData* bone : boneDataList) {
        byName.emplace(bone->name, bone);
    }
    return byName;
}

void ArmatureData::sortBoneDataList() {
    const size_t count = boneDataList.size();
    if (count < 2) {
        return;
    }
    // The number of bones up to a root, each counted once: a walk stops at
    // the first bone whose depth is known. A cycle of parent names has no
    // root; its bones, and those below them, count one more than there are
    // bones (they sort last).
    const auto byName = boneDataByName();
    const size_t unrooted = count + 1;
    std::unordered_map<const BoneData*, size_t> depth;
    depth.reserve(count);
    std::vector<const BoneData*> path;
    // With bones listed [C, B, A], C's parent B and B's parent A: the walk from C records C, B, A,
    // finds no root above, then numbers back down, A = 1, B = 2, C = 3; the walks from B and A
    // stop at once on known depths, so each bone is walked once.
    for (const BoneData* bone : boneDataList) {
        path.clear();
        size_t base = 0;
        const BoneData* current = bone;
        while (current) {
            BoneVisitCounter::add(1);
            auto known = depth.find(current);
            if (known != depth.end()) {
                // Zero marks a bone of this walk: met again, a cycle.
                base = known->second == 0 ? unrooted : known->second;
                break;
            }
            depth.emplace(current, 0);
            path.push_back(current);
            auto parent = current->parent.empty() ? byName.end() : byName.find(current->parent);
            current = parent == byName.end() ? nullptr : parent->second;
        }
        for (size_t i = path.size(); i-- > 0;) {
            base = std::min(base + 1, unrooted);
            depth[path[i]] = base;
        }
    }
    // Shallower bones come first and bones of equal depth keep file order, so a rooted bone comes
    // after its parent.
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

void DragonBonesData::addArmatureData(ArmatureData* armatureData) {
    if (armatureData) {
        // The armature data is owned from here on and deleted by dispose; null is ignored.
        armatureData->parentData = this;
        armatureDataList.push_back(armatureData);
    }
}

void DragonBonesData::addOwner() {
    ++_owners;
    // Having an owner counts as being handed over, so the release by the last owner can delete the
    // data.
    _handedOver = true;
}

void DragonBonesData::removeUser() {
    if (_users > 0) {
        --_users;
    }
    deleteIfUnheld();
}

void DragonBonesData::release(DragonBonesData* data) {
    if (!data) {
        return;
    }
    // With two owners, two releases bring the count to 0 and the second deletes the data if no
    // users remain. Data never given an owner is handed over by its first release.
    if (data->_owners > 0) {
        --data->_owners;
    } else if (data->_handedOver) {
        // Given up already: a second release has nothing to give.
        return;
    }
    data->_handedOver = true;
    data->deleteIfUnheld();
}

void DragonBonesData::deleteIfUnheld() {
    // Deletes itself, so callers must not use the pointer after the last hold is gone.
    if (_handedOver && _owners == 0 && _users == 0) {
        delete this;
    }
}

} // namespace dragonBones
