/*
 * The factory keeps skeleton data and texture atlases under names and builds armatures from them.
 * buildArmature finds the armature data, optionally takes animations from another armature, then
 * builds bones in list order and slots from one skin. A child armature in a slot is built by
 * recursion, with _buildChain stopping an armature that contains itself.
 * _currentDragonBonesDataName and _currentTextureAtlasName are shared state between buildArmature,
 * buildSlots and the texture lookup, so they are saved around each recursive build. Skeleton data
 * is handed back through DragonBonesData's owner count, and atlases are deleted once no name lists
 * them.
 */
#include "editor-support/dragonbones/factories/BaseFactory.h"

#include <algorithm>
#include <unordered_map>

#include "core/Log.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/core/Armature.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/core/BoneVisitCounter.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/Slot.h"
#include "editor-support/dragonbones/core/TextureAtlasData.h"

namespace dragonBones {

BaseFactory::~BaseFactory() { BaseFactory::dispose(true); }

void BaseFactory::releaseIfUnlisted(ITextureAtlas* atlas) {
    // An atlas still listed under another name stays alive.
    for (const auto& entry : _textureAtlasMap) {
        if (entry.second == atlas) {
            return;
        }
    }
    if (atlas) {
        atlas->dispose();
        delete atlas;
    }
}

void BaseFactory::dispose(bool disposeData) {
    std::map<std::string, DragonBonesData*> data;
    // Both maps are emptied first, so the factory lists nothing even when disposeData is false; in
    // that case the data and atlases are only forgotten.
    data.swap(_dragonBonesDataMap);
    std::map<std::string, ITextureAtlas*> atlases;
    atlases.swap(_textureAtlasMap);
    if (!disposeData) {
        return;
    }
    // One owner reference per name.
    for (const auto& entry : data) {
        DragonBonesData::release(entry.second);
    }
    std::vector<ITextureAtlas*> releasedAtlases;
    for (const auto& entry : atlases) {
        // An atlas listed under several names is deleted only once.
        if (std::find(releasedAtlases.begin(), releasedAtlases.end(), entry.second) == releasedAtlases.end()) {
            releasedAtlases.push_back(entry.second);
            entry.second->dispose();
            delete entry.second;
        }
    }
}

DragonBonesData* BaseFactory::getDragonBonesData(const std::string& name) const {
    auto it = _dragonBonesDataMap.find(name);
    return it == _dragonBonesDataMap.end() ? nullptr : it->second;
}

void BaseFactory::addDragonBonesData(DragonBonesData* data, const std::string& name) {
    if (!data) {
        kiln::log("BaseFactory: no skeleton data to add under \"%s\"", name.c_str());
        return;
    }
    // An empty name falls back to the data's own name.
    const std::string key = name.empty() ? data->name : name;
    DragonBonesData*& slot = _dragonBonesDataMap[key];
    // Adding the same data under the same name again takes no extra owner reference.
    if (slot == data) {
        return;
    }
    // Each name holds the data: listed again while an armature still uses
    // it, it stays until both let go.
    DragonBonesData* replaced = slot;
    data->addOwner();
    slot = data;
    DragonBonesData::release(replaced);
}

void BaseFactory::removeDragonBonesData(const std::string& name, bool disposeData) {
    auto it = _dragonBonesDataMap.find(name);
    if (it == _dragonBonesDataMap.end()) {
        return;
    }
    DragonBonesData* data = it->second;
    // Without disposeData the factory only forgets the name and keeps its owner reference.
    _dragonBonesDataMap.erase(it);
    if (disposeData) {
        DragonBonesData::release(data);
    }
}

ITextureAtlas* BaseFactory::getTextureAtlas(const std::string& name) const {
    auto it = _textureAtlasMap.find(name);
    return it == _textureAtlasMap.end() ? nullptr : it->second;
}

void BaseFactory::addTextureAtlas(ITextureAtlas* textureAtlas, const std::string& name) {
    if (!textureAtlas) {
        kiln::log("BaseFactory: no texture atlas to add under \"%s\"", name.c_str());
        return;
    }
    std::string key = name;
    // An empty name falls back to the atlas data's name, if the atlas has data.
    if (key.empty() && textureAtlas->textureAtlasData) {
        key = textureAtlas->textureAtlasData->name;
    }
    ITextureAtlas*& slot = _textureAtlasMap[key];
    ITextureAtlas* replaced = slot;
    slot = textureAtlas;
    // The replaced atlas is deleted only if no other name still lists it.
    if (replaced && replaced != textureAtlas) {
        releaseIfUnlisted(replaced);
    }
}

void BaseFactory::removeTextureAtlas(const std::string& name, bool disposeData) {
    auto it = _textureAtlasMap.find(name);
    if (it == _textureAtlasMap.end()) {
        return;
    }
    ITextureAtlas* atlas = it->second;
    _textureAtlasMap.erase(it);
    if (disposeData) {
        releaseIfUnlisted(atlas);
    }
}

Armature* BaseFactory::buildArmature(const std::string& armatureName) {
    // The armature's own name doubles as the animation source, which means no other animation
    // source is used.
    return buildArmature(armatureName, "", armatureName, "", "");
}

Armature* BaseFactory::buildArmature(const std::string& armatureName, const std::string& dragonBonesDataName) {
    // The skeleton data's name is also used as the atlas name.
    return buildArmature(armatureName, "", armatureName, dragonBonesDataName, dragonBonesDataName);
}

Armature* BaseFactory::buildArmature(const std::string& armatureName, const std::string& skinName,
                                     const std::string& animationName, const std::string& dragonBonesDataName,
                                     const std::string& textureAtlasName) {
    DragonBonesData* data = nullptr;
    ArmatureData* armatureData = nullptr;
    if (!dragonBonesDataName.empty()) {
        auto it = _dragonBonesDataMap.find(dragonBonesDataName);
        if (it != _dragonBonesDataMap.end()) {
            data = it->second;
            armatureData = data->getArmatureData(armatureName);
            _currentDragonBonesDataName = dragonBonesDataName;
            // A name is set only when the data is found, and it is later read by the texture and
            // child lookups.
            _currentTextureAtlasName = textureAtlasName.empty() ? dragonBonesDataName : textureAtlasName;
        }
    }
    if (!armatureData) {
        // A named data set that is missing, or lacks the armature, ends the build unless
        // auto-search is on. In that case only data marked autoSearch is searched; with no name,
        // every data set is searched in map order and the first match wins.
        if (!dragonBonesDataName.empty() && !autoSearchDragonBonesData) {
            return nullptr;
        }
        for (const auto& entry : _dragonBonesDataMap) {
            if (!dragonBonesDataName.empty() && !entry.second->autoSearch) {
                continue;
            }
            if ((armatureData = entry.second->getArmatureData(armatureName))) {
                data = entry.second;
                _currentDragonBonesDataName = entry.first;
                _currentTextureAtlasName = entry.first;
                break;
            }
        }
        if (!armatureData) {
            return nullptr;
        }
    }
    // The chain holds the names whose slots are being built. Example: if A's slot shows A, the
    // inner build returns null and that display entry is null.
    if (std::find(_buildChain.begin(), _buildChain.end(), armatureName) != _buildChain.end()) {
        kiln::log("BaseFactory: armature \"%s\" shows itself as a child armature", armatureName.c_str());
        return nullptr;
    }

    ArmatureData* animationArmatureData = nullptr;
    DragonBonesData* animationOwner = nullptr;
    SkinData* skinDataCopy = nullptr;
    // Animations come from another armature, first looked up in the same data and then in any
    // data. Its default skin also supplies the child armature names for each slot display.
    if (!animationName.empty() && animationName != armatureName) {
        animationArmatureData = data->getArmatureData(animationName);
        animationOwner = data;
        if (!animationArmatureData) {
            for (const auto& entry : _dragonBonesDataMap) {
                if ((animationArmatureData = entry.second->getArmatureData(animationName))) {
                    animationOwner = entry.second;
                    break;
                }
            }
        }
        if (animationArmatureData) {
            skinDataCopy = animationArmatureData->getSkinData("");
        }
    }
    SkinData* skinData = armatureData->getSkinData(skinName);

    Armature* armature = generateArmature(armatureData);
    armature->name = armatureName;
    // The armature points into the data it was built from.
    armature->addDataInUse(data);
    // The animation list points into the animation's data too, so the armature holds that data as
    // well.
    if (animationArmatureData) {
        armature->addDataInUse(animationOwner);
    }
    Animation* animation = armature->getAnimation();
    animation->setAnimationDataList(animationArmatureData ? animationArmatureData->animationDataList
                                                          : armatureData->animationDataList);
    // The name stays on the chain only while bones and slots are built, because child armatures
    // are built only in buildSlots.
    _buildChain.push_back(armatureName);
    buildBones(armature, armatureData);
    if (skinData) {
        buildSlots(armature, armatureData, skinData, skinDataCopy);
    }
    _buildChain.pop_back();
    // The setup pose and slot order, computed once.
    animation->play();
    // One zero-time advance while the animation plays sets the setup pose and slot order; the
    // animation is then stopped.
    armature->advanceTime(0);
    animation->stop();
    return armature;
}

void BaseFactory::buildBones(Armature* armature, ArmatureData* armatureData) const {
    // Parents are found by name through one index, and the armature sorts
    // its bones once at the end: both per bone made long chains cubic.
    std::unordered_map<std::string, Bone*> built;
    built.reserve(armatureData->boneDataList.size());
    armature->_sortBonesOnAdd = false;
    for (const BoneData* boneData : armatureData->boneDataList) {
        auto* bone = new Bone();
        bone->name = boneData->name;
        bone->inheritRotation = boneData->inheritRotation;
        bone->inheritScale = boneData->inheritScale;
        bone->origin = boneData->transform;
        // A parent that is named but not built (parent names in a cycle)
        // leaves the bone a root rather than owned by nobody.
        BoneVisitCounter::add(1);
        // A parent is found only if it appears earlier in the list. Because emplace keeps the
        // first bone of each name, later children of a duplicated name attach to the first bone.
        auto parent = boneData->parent.empty() ? built.end() : built.find(boneData->parent);
        if (parent != built.end()) {
            parent->second->addChild(bone);
        } else {
            armature->addBone(bone);
        }
        built.emplace(bone->name, bone);
    }
    armature->_sortBonesOnAdd = true;
    armature->sortBones();
}

void BaseFactory::buildSlots(Armature* armature, ArmatureData*, SkinData* skinData, SkinData* skinDataCopy) {
    for (SlotData* slotData : skinData->slotDataList) {
        // A slot whose bone is missing is left out.
        Bone* bone = armature->getBone(slotData->parent);
        if (!bone) {
            continue;
        }
        Slot* slot = generateSlot(slotData);
        slot->name = slotData->name;
        slot->_originZOrder = slotData->zOrder;

        std::vector<Slot::DisplayEntry> displayList;
        for (size_t i = 0; i < slotData->displayDataList.size(); ++i) {
            const DisplayData* displayData = slotData->displayDataList[i];
            switch (displayData->type) {
            case DisplayType::IMAGE:
                displayList.emplace_back(getTextureDisplay(displayData->name, _currentTextureAtlasName, displayData),
                                         DisplayType::IMAGE);
                break;
            case DisplayType::ARMATURE: {
                const DisplayData* displayCopy = nullptr;
                if (skinDataCopy) {
                    const SlotData* slotCopy = skinDataCopy->getSlotData(slotData->name);
                    if (slotCopy && i < slotCopy->displayDataList.size()) {
                        displayCopy = slotCopy->displayDataList[i];
                    }
                }
                // The recursive build overwrites the current names, so they are saved and
                // restored; otherwise later images of this skin would be looked up in the child's
                // atlas.
                std::string dataName = _currentDragonBonesDataName;
                std::string atlasName = _currentTextureAtlasName;
                Armature* child = buildArmature(displayData->name, "", displayCopy ? displayCopy->name : "",
                                                dataName, atlasName);
                _currentDragonBonesDataName = dataName;
                _currentTextureAtlasName = atlasName;
                displayList.emplace_back(child, DisplayType::ARMATURE);
                break;
            }
            default:
                // An unknown display type still takes a null entry, which keeps the list indexes
                // aligned with the slot data's displays.
                displayList.emplace_back(nullptr, DisplayType::IMAGE);
                break;
            }
        }
        bone->addChild(slot);
        if (!displayList.empty()) {
            // The list is set only after the slot is on its bone, and with disposeExisting false.
            slot->setDisplayList(displayList, false);
        }
    }
}

void* BaseFactory::getTextureDisplay(const std::string& textureName, const std::string& textureAtlasName,
                                     const DisplayData* displayData) {
    ITextureAtlas* atlas = nullptr;
    TextureData* textureData = nullptr;
    if (!textureAtlasName.empty()) {
        auto it = _textureAtlasMap.find(textureAtlasName);
        if (it != _textureAtlasMap.end() && it->second->textureAtlasData) {
            atlas = it->second;
            textureData = atlas->textureAtlasData->getTextureData(textureName);
        }
    }
    if (!textureData) {
        // The atlas is resolved with the same rules as the skeleton data: a named atlas that
        // misses ends the lookup unless autoSearchTexture is on, and then only atlases marked
        // autoSearch are searched.
        if (!textureAtlasName.empty() && !autoSearchTexture) {
            return nullptr;
        }
        for (const auto& entry : _textureAtlasMap) {
            TextureAtlasData* atlasData = entry.second->textureAtlasData;
            if (!atlasData || (!textureAtlasName.empty() && !atlasData->autoSearch)) {
                continue;
            }
            if ((textureData = atlasData->getTextureData(textureName))) {
                atlas = entry.second;
                break;
            }
        }
        if (!textureData) {
            return nullptr;
        }
    }
    // Without display data, the first display of the same name is used, taken from the skeleton
    // data listed under the atlas data's name. atlas is set here because a texture was found.
    if (!displayData) {
        auto it = _dragonBonesDataMap.find(atlas->textureAtlasData->name);
        if (it != _dragonBonesDataMap.end()) {
            for (const ArmatureData* armatureData : it->second->armatureDataList) {
                for (const SkinData* skin : armatureData->skinDataList) {
                    for (const SlotData* slot : skin->slotDataList) {
                        for (const DisplayData* display : slot->displayDataList) {
                            // The guard keeps the first match while the loops run to their end.
                            if (!displayData && display->name == textureName) {
                                displayData = display;
                            }
                        }
                    }
                }
            }
        }
    }
    return generateDisplay(atlas, textureData, displayData);
}

} // namespace dragonBones
