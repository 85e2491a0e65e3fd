#pragma once

#include <string>

#include "editor-support/dragonbones/factories/BaseFactory.h"
#include "editor-support/dragonbones/renderer/DBCCArmature.h"

namespace dragonBones {

class DBCCArmatureNode;

// The factory of the engine's renderer: loads skeleton and texture-atlas
// XML files through the file utilities, makes sprites for image displays
// and wraps armatures into scene nodes. One instance serves the program.
class DBCCFactory : public BaseFactory {
public:
    static DBCCFactory* getInstance();
    static void destroyInstance();

    DBCCFactory() = default;
    ~DBCCFactory() override;

    DBCCArmature* buildArmature(const std::string& armatureName) override;
    DBCCArmature* buildArmature(const std::string& armatureName, const std::string& dragonBonesDataName) override;
    DBCCArmature* buildArmature(const std::string& armatureName, const std::string& skinName,
                                const std::string& animationName, const std::string& dragonBonesDataName,
                                const std::string& textureAtlasName) override;
    virtual DBCCArmatureNode* buildArmatureNode(const std::string& armatureName);
    virtual DBCCArmatureNode* buildArmatureNode(const std::string& armatureName,
                                                const std::string& dragonBonesDataName);
    virtual DBCCArmatureNode* buildArmatureNode(const std::string& armatureName, const std::string& skinName,
                                                const std::string& animationName,
                                                const std::string& dragonBonesDataName,
                                                const std::string& textureAtlasName);
    // The registered data under a non-empty name without reading; else the
    // file parsed and registered. Null (and a log line) for a file that
    // cannot be read or parsed.
    virtual DragonBonesData* loadDragonBonesData(const std::string& dragonBonesFilePath, const std::string& name = "");
    // As above; the atlas's image path is taken relative to the file's
    // folder and must stay inside it.
    virtual ITextureAtlas* loadTextureAtlas(const std::string& textureAtlasFile, const std::string& name = "");
    virtual void refreshTextureAtlasTexture(const std::string& name);
    virtual void refreshAllTextureAtlasTexture();
    virtual bool hasDragonBones(const std::string& skeletonName, const std::string& armatureName = "",
                                const std::string& animationName = "");

protected:
    Armature* generateArmature(ArmatureData* armatureData) const override;
    Slot* generateSlot(SlotData* slotData) const override;
    void* generateDisplay(const ITextureAtlas* textureAtlas, const TextureData* textureData,
                          const DisplayData* displayData) const override;
};

} // namespace dragonBones
