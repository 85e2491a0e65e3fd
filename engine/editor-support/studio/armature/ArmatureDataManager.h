#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Map.h"
#include "core/Ref.h"
#include "core/Scheduler.h"

namespace kilnstudio {

class AnimationData;
class ArmatureData;
class TextureData;

// What one configuration file added to the registry.
struct RelativeData {
    std::vector<std::string> spriteSheets;
    std::vector<std::string> armatureNames;
    std::vector<std::string> animationNames;
    std::vector<std::string> textureNames;
};

// The process-wide registry of armature, animation and texture records by
// name, with what each configuration file brought in.
//
// The loader thread adds records while the main thread reads them, so every
// operation takes the registry lock. A record the loader thread replaces is
// not released there (the main thread may be using it): it waits for the main
// thread's next completion step.
class ArmatureDataManager : public kiln::Ref {
public:
    static ArmatureDataManager* getInstance();
    // Purges the sprite frame helper and the loader (joining its thread),
    // then releases the registry.
    static void destroyInstance();

    ~ArmatureDataManager() override;
    virtual bool init();

    void addArmatureData(const std::string& id, ArmatureData* armatureData,
                         const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id);
    void removeArmatureData(const std::string& id);

    void addAnimationData(const std::string& id, AnimationData* animationData,
                          const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id);
    void removeAnimationData(const std::string& id);

    void addTextureData(const std::string& id, TextureData* textureData,
                        const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id);
    void removeTextureData(const std::string& id);

    // Loads a file and the sprite sheets it lists.
    void addArmatureFileInfo(const std::string& configFilePath);
    // Loads a file and the one sheet given, not those the file lists.
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    void addArmatureFileInfoAsync(const std::string& configFilePath, kiln::Ref* target,
                                  kiln::SEL_SCHEDULE selector);
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, kiln::Ref* target,
                                  kiln::SEL_SCHEDULE selector);
    // Removes every record and sheet the file added and lets it load again.
    virtual void removeArmatureFileInfo(const std::string& configFilePath);

    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");

    bool isAutoLoadSpriteFile();

    // The maps themselves: for the main thread while no asynchronous load
    // is pending.
    const kiln::Map<std::string, ArmatureData*>& getArmatureDatas() const;
    const kiln::Map<std::string, AnimationData*>& getAnimationDatas() const;
    const kiln::Map<std::string, TextureData*>& getTextureDatas() const;

    // The files that added something, and what (a copy).
    bool getRelativeData(const std::string& configFilePath, RelativeData& out);

    // Held by the decoders around each addition and lookup.
    std::recursive_mutex& getRegistryMutex() { return _registryMutex; }
    // Main thread: releases the records the loader thread replaced.
    void releaseReplacedRecords();

protected:
    ArmatureDataManager();
    void addRelativeData(const std::string& configFilePath);
    RelativeData* getRelativeData(const std::string& configFilePath);

private:
    template <class T>
    void storeRecord(kiln::Map<std::string, T*>& map, const std::string& id, T* record);

    kiln::Map<std::string, ArmatureData*> _armatureDatas;
    kiln::Map<std::string, AnimationData*> _animationDatas;
    kiln::Map<std::string, TextureData*> _textureDatas;
    bool _autoLoadSpriteFile = false;
    std::unordered_map<std::string, RelativeData> _relativeDatas;

    mutable std::recursive_mutex _registryMutex;
    std::vector<kiln::Ref*> _replacedRecords;
};

} // namespace kilnstudio
