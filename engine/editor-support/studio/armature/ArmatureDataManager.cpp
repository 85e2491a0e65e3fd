/*
 * A shared registry of armature, animation and texture records keyed by id, together with a
 * RelativeData per config file that lists the ids and sprite sheets that file added, so that
 * removeArmatureFileInfo can drop all of them. Loading is passed to DataReaderHelper and sprite
 * sheets to SpriteFrameCacheHelper. A recursive mutex guards the maps because the loader thread
 * also adds records. When the loader thread replaces an existing id, the old record is parked
 * until releaseReplacedRecords runs on the main thread.
 */
#include "editor-support/studio/armature/ArmatureDataManager.h"

#include <new>

#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/SpriteFrameCacheHelper.h"

namespace kilnstudio {

static ArmatureDataManager* s_sharedArmatureDataManager = nullptr;

ArmatureDataManager* ArmatureDataManager::getInstance() {
    // Created on first use, without a lock; if init fails the result is null and the next call
    // tries again.
    if (!s_sharedArmatureDataManager) {
        s_sharedArmatureDataManager = new (std::nothrow) ArmatureDataManager();
        if (s_sharedArmatureDataManager && !s_sharedArmatureDataManager->init()) {
            delete s_sharedArmatureDataManager;
            s_sharedArmatureDataManager = nullptr;
        }
    }
    return s_sharedArmatureDataManager;
}

void ArmatureDataManager::destroyInstance() {
    // The helpers are purged before the registry goes away; the static becomes null, so a later
    // getInstance builds a fresh one.
    SpriteFrameCacheHelper::purge();
    DataReaderHelper::purge();
    KILN_SAFE_RELEASE_NULL(s_sharedArmatureDataManager);
}

ArmatureDataManager::ArmatureDataManager() = default;

ArmatureDataManager::~ArmatureDataManager() {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    _animationDatas.clear();
    _armatureDatas.clear();
    _textureDatas.clear();
    _relativeDatas.clear();
    // Records parked by the loader thread and not yet released are freed here.
    for (kiln::Ref* record : _replacedRecords) {
        record->release();
    }
    _replacedRecords.clear();
}

bool ArmatureDataManager::init() {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    return true;
}

void ArmatureDataManager::addRelativeData(const std::string& configFilePath) {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    // emplace leaves an existing entry as it is, so loading the same file twice keeps the names
    // already recorded.
    _relativeDatas.emplace(configFilePath, RelativeData());
}

RelativeData* ArmatureDataManager::getRelativeData(const std::string& configFilePath) {
    // Takes no lock: callers must hold _registryMutex, and the pointer is invalid once that entry
    // is erased.
    auto found = _relativeDatas.find(configFilePath);
    return found == _relativeDatas.end() ? nullptr : &found->second;
}

bool ArmatureDataManager::getRelativeData(const std::string& configFilePath, RelativeData& out) {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    RelativeData* data = getRelativeData(configFilePath);
    if (!data) {
        return false;
    }
    // Returns a copy, so the caller holds no pointer into the map after the lock is dropped.
    out = *data;
    return true;
}

template <class T>
void ArmatureDataManager::storeRecord(kiln::Map<std::string, T*>& map, const std::string& id,
                                      T* record) {
    // A null record is ignored, although the caller has already recorded its id for the config
    // file.
    if (!record) {
        return;
    }
    auto found = map.find(id);
    // Replacing an id from the loader thread must not release the old record there.
    if (found != map.end() && DataReaderHelper::isLoaderThread()) {
        // The main thread may hold the old record: it is released there.
        if (found->second != record) {
            // The new record is retained here and the old one is parked in _replacedRecords;
            // storing the same record again does nothing.
            record->retain();
            _replacedRecords.push_back(found->second);
            found->second = record;
        }
        return;
    }
    map.insert(id, record);
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath) {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    // operator[] creates the file's entry if it is missing; the same id added twice is listed
    // twice.
    _relativeDatas[configFilePath].armatureNames.push_back(id);
    storeRecord(_armatureDatas, id, armatureData);
}

ArmatureData* ArmatureDataManager::getArmatureData(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    return _armatureDatas.at(id);
}

void ArmatureDataManager::removeArmatureData(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    _armatureDatas.erase(id);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath) {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    _relativeDatas[configFilePath].animationNames.push_back(id);
    storeRecord(_animationDatas, id, animationData);
}

AnimationData* ArmatureDataManager::getAnimationData(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    return _animationDatas.at(id);
}

void ArmatureDataManager::removeAnimationData(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    _animationDatas.erase(id);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath) {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    _relativeDatas[configFilePath].textureNames.push_back(id);
    storeRecord(_textureDatas, id, textureData);
}

TextureData* ArmatureDataManager::getTextureData(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    return _textureDatas.at(id);
}

void ArmatureDataManager::removeTextureData(const std::string& id) {
    std::lock_guard<std::recursive_mutex> lock(_registryMutex);
    _textureDatas.erase(id);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath) {
    addRelativeData(configFilePath);
    // The flag is set before loading starts and is read back through isAutoLoadSpriteFile.
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath,
                                              const std::string& plistPath,
                                              const std::string& configFilePath) {
    addRelativeData(configFilePath);
    _autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
    // With an explicit sprite sheet the flag is false, and the sheet is recorded under the config
    // file so that removal can unload it.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath,
                                                   kiln::Ref* target, kiln::SEL_SCHEDULE selector) {
    addRelativeData(configFilePath);
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->addDataFromFileAsync("", "", configFilePath, target, selector);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath,
                                                   const std::string& plistPath,
                                                   const std::string& configFilePath,
                                                   kiln::Ref* target, kiln::SEL_SCHEDULE selector) {
    addRelativeData(configFilePath);
    _autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->addDataFromFileAsync(imagePath, plistPath, configFilePath,
                                                          target, selector);
    // The sheet is added immediately, while the config file is still loading.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath) {
    // An unknown path leaves this empty, so only the final erase and removeConfigFile have any
    // effect.
    RelativeData data;
    {
        std::lock_guard<std::recursive_mutex> lock(_registryMutex);
        if (RelativeData* found = getRelativeData(configFilePath)) {
            data = *found;
        }
        for (const std::string& name : data.armatureNames) {
            _armatureDatas.erase(name);
        }
        for (const std::string& name : data.animationNames) {
            _animationDatas.erase(name);
        }
        for (const std::string& name : data.textureNames) {
            _textureDatas.erase(name);
        }
        _relativeDatas.erase(configFilePath);
    }
    // Sheet removal and the reader call happen outside the lock, working from the copied lists.
    for (const std::string& plist : data.spriteSheets) {
        SpriteFrameCacheHelper::getInstance()->removeSpriteFrameFromFile(plist);
    }
    DataReaderHelper::getInstance()->removeConfigFile(configFilePath);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath,
                                                 const std::string& imagePath,
                                                 const std::string& configFilePath) {
    {
        std::lock_guard<std::recursive_mutex> lock(_registryMutex);
        // Only the record is made under the lock; the sprite frame cache is called after the lock
        // is released.
        _relativeDatas[configFilePath].spriteSheets.push_back(plistPath);
    }
    SpriteFrameCacheHelper::getInstance()->addSpriteFrameFromFile(plistPath, imagePath);
}

bool ArmatureDataManager::isAutoLoadSpriteFile() { return _autoLoadSpriteFile; }

// Returned without a lock, so the map may change while the loader thread runs.
const kiln::Map<std::string, ArmatureData*>& ArmatureDataManager::getArmatureDatas() const {
    return _armatureDatas;
}

const kiln::Map<std::string, AnimationData*>& ArmatureDataManager::getAnimationDatas() const {
    return _animationDatas;
}

const kiln::Map<std::string, TextureData*>& ArmatureDataManager::getTextureDatas() const {
    return _textureDatas;
}

void ArmatureDataManager::releaseReplacedRecords() {
    std::vector<kiln::Ref*> records;
    {
        std::lock_guard<std::recursive_mutex> lock(_registryMutex);
        // Swapping under the lock lets the loader park new records in an empty vector while these
        // are released outside the lock.
        records.swap(_replacedRecords);
    }
    for (kiln::Ref* record : records) {
        record->release();
    }
}

} // namespace kilnstudio
