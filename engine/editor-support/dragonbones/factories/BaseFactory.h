#pragma once

#include <map>
#include <string>
#include <vector>

namespace dragonBones {

class Armature;
class ArmatureData;
class DisplayData;
class DragonBonesData;
class ITextureAtlas;
class SkinData;
class Slot;
class SlotData;
class TextureData;

// Keeps loaded skeleton data and texture atlases under names and builds
// running armatures from them. The renderer's factory makes the armature,
// slot and display objects.
class BaseFactory {
public:
    BaseFactory() = default;
    BaseFactory(const BaseFactory&) = delete;
    BaseFactory& operator=(const BaseFactory&) = delete;
    virtual ~BaseFactory();

    // Empties both registries; with disposeData, releases what they held
    // (skeleton data that armatures still use goes when the last of them
    // does). Without it, the caller takes over the data's owner references.
    virtual void dispose(bool disposeData = true);
    virtual DragonBonesData* getDragonBonesData(const std::string& name) const;
    // Under `name`, or the data's own name when it is empty; each name is an
    // owner of the data (DragonBonesData::addOwner). A different object
    // already there is released.
    virtual void addDragonBonesData(DragonBonesData* data, const std::string& name = "");
    // Releases the name's owner reference; without disposeData the caller
    // takes it over (and releases it when done).
    virtual void removeDragonBonesData(const std::string& name, bool disposeData = true);
    virtual ITextureAtlas* getTextureAtlas(const std::string& name) const;
    virtual void addTextureAtlas(ITextureAtlas* textureAtlas, const std::string& name = "");
    virtual void removeTextureAtlas(const std::string& name, bool disposeData = true);
    virtual Armature* buildArmature(const std::string& armatureName);
    virtual Armature* buildArmature(const std::string& armatureName, const std::string& dragonBonesDataName);
    // Null when no loaded data has the armature; the caller owns the result.
    virtual Armature* buildArmature(const std::string& armatureName, const std::string& skinName,
                                    const std::string& animationName, const std::string& dragonBonesDataName,
                                    const std::string& textureAtlasName);
    virtual void* getTextureDisplay(const std::string& textureName, const std::string& textureAtlasName = "",
                                    const DisplayData* displayData = nullptr);

    bool autoSearchDragonBonesData = false;
    bool autoSearchTexture = false;

protected:
    virtual void buildBones(Armature* armature, ArmatureData* armatureData) const;
    virtual void buildSlots(Armature* armature, ArmatureData* armatureData, SkinData* skinData,
                            SkinData* skinDataCopy);
    virtual Armature* generateArmature(ArmatureData* armatureData) const = 0;
    virtual Slot* generateSlot(SlotData* slotData) const = 0;
    virtual void* generateDisplay(const ITextureAtlas* textureAtlas, const TextureData* textureData,
                                  const DisplayData* displayData) const = 0;

    std::string _currentDragonBonesDataName;
    std::string _currentTextureAtlasName;
    std::map<std::string, DragonBonesData*> _dragonBonesDataMap;
    std::map<std::string, ITextureAtlas*> _textureAtlasMap;

private:
    void releaseIfUnlisted(ITextureAtlas* atlas);
    // Armatures being built, outermost first: a file whose armatures show
    // each other as children must not recurse for ever.
    std::vector<std::string> _buildChain;
};

} // namespace dragonBones
