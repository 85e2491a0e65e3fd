#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "core/Ref.h"
#include "core/Scheduler.h"

namespace tinyxml2 {
class XMLElement;
}

namespace kilnstudio {

class AnimationData;
class ArmatureData;
class BaseData;
class BoneData;
class ContourData;
class CsbLoader;
class DisplayData;
class FrameData;
class MovementBoneData;
class MovementData;
class TextureData;
struct stExpCsbNode;

// Loads armature configuration files (XML, JSON, old binary) into the
// registry: synchronously on the caller's thread, or decoded on one worker
// thread while the main thread completes one finished file per frame.
class DataReaderHelper : public kiln::Ref {
public:
    // One asynchronous request.
    struct _AsyncStruct {
        std::string filePath;
        std::string content;
        // 0 XML, 1 JSON, 2 old binary.
        int format = 0;
        std::string basePath;
        kiln::Ref* target = nullptr;
        kiln::SEL_SCHEDULE selector = nullptr;
        bool autoLoadSheets = false;
        std::string imagePath;
        std::string plistPath;
    };

    // The context of decoding one file.
    struct _DataInfo {
        _AsyncStruct* asyncRequest = nullptr;
        std::queue<std::string> sheetQueue;
        float contentScale = 1.0f;
        std::string filePath;
        std::string basePath;
        float toolVersion = 0.0f;
        float formatVersion = 0.0f;
    };

    static DataReaderHelper* getInstance();
    // Forgets every loaded path and releases the helper (its worker is
    // stopped and joined; unfinished requests release their targets).
    static void purge();
    // True on the worker thread.
    static bool isLoaderThread();

    ~DataReaderHelper() override;

    void addDataFromFile(const std::string& filePath);
    void addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath,
                              const std::string& filePath, kiln::Ref* target,
                              kiln::SEL_SCHEDULE selector);
    // Per frame while requests are pending: completes one finished file.
    void addDataAsyncCallBack(float dt);
    // Lets a path load again.
    void removeConfigFile(const std::string& configFile);

    // Decoders.
    static void addDataFromCache(const std::string& content, _DataInfo* dataInfo);
    static void addDataFromJsonCache(const std::string& content, _DataInfo* dataInfo);
    static void addDataFromBinaryCache(const char* content, size_t size, _DataInfo* dataInfo);

    // Pending requests (main thread).
    unsigned long getPendingCount() const { return _pendingCount; }
    // Decoded files waiting for their completion step (any thread).
    size_t getFinishedCount();

protected:
    DataReaderHelper();
    void loadData();

    // Registry hand-over: add, then drop the decoder's own reference, under
    // the registry lock.
    static void registerArmature(ArmatureData* data, _DataInfo* info);
    static void registerAnimation(AnimationData* data, _DataInfo* info);
    static void registerTexture(TextureData* data, _DataInfo* info);
    // The sheets a JSON or binary file lists: queued or loaded now.
    static void addListedSheet(const std::string& sheetName, _DataInfo* info);
    static bool isAutoLoading(_DataInfo* info);

    // XML.
    static ArmatureData* decodeArmature(tinyxml2::XMLElement* armatureXML, _DataInfo* info);
    static BoneData* decodeBone(tinyxml2::XMLElement* boneXML, _DataInfo* info);
    static DisplayData* decodeBoneDisplay(tinyxml2::XMLElement* displayXML, _DataInfo* info);
    static AnimationData* decodeAnimation(tinyxml2::XMLElement* animationXML, _DataInfo* info);
    static MovementData* decodeMovement(tinyxml2::XMLElement* movementXML,
                                        const std::vector<std::pair<std::string, std::string>>& bones,
                                        _DataInfo* info);
    static MovementBoneData* decodeMovementBone(tinyxml2::XMLElement* movBoneXml,
                                                tinyxml2::XMLElement* parentXml, _DataInfo* info);
    static FrameData* decodeFrame(tinyxml2::XMLElement* frameXML, tinyxml2::XMLElement* parentFrameXml,
                                  _DataInfo* info);
    static TextureData* decodeTexture(tinyxml2::XMLElement* textureXML, _DataInfo* info);
    static ContourData* decodeContour(tinyxml2::XMLElement* contourXML, _DataInfo* info);

    // JSON.
    static ArmatureData* decodeArmature(const rapidjson::Value& json, _DataInfo* info);
    static BoneData* decodeBone(const rapidjson::Value& json, _DataInfo* info);
    static DisplayData* decodeBoneDisplay(const rapidjson::Value& json, _DataInfo* info);
    static AnimationData* decodeAnimation(const rapidjson::Value& json, _DataInfo* info);
    static MovementData* decodeMovement(const rapidjson::Value& json, _DataInfo* info);
    static MovementBoneData* decodeMovementBone(const rapidjson::Value& json, _DataInfo* info);
    static FrameData* decodeFrame(const rapidjson::Value& json, _DataInfo* info);
    static TextureData* decodeTexture(const rapidjson::Value& json);
    static ContourData* decodeContour(const rapidjson::Value& json);
    static void decodeNode(BaseData* node, const rapidjson::Value& json, _DataInfo* info);

    // Old binary.
    static ArmatureData* decodeArmature(CsbLoader* loader, stExpCsbNode* node, _DataInfo* info);
    static BoneData* decodeBone(CsbLoader* loader, stExpCsbNode* node, _DataInfo* info);
    static DisplayData* decodeBoneDisplay(CsbLoader* loader, stExpCsbNode* node, _DataInfo* info);
    static AnimationData* decodeAnimation(CsbLoader* loader, stExpCsbNode* node, _DataInfo* info);
    static MovementData* decodeMovement(CsbLoader* loader, stExpCsbNode* node, _DataInfo* info);
    static MovementBoneData* decodeMovementBone(CsbLoader* loader, stExpCsbNode* node,
                                                _DataInfo* info);
    static FrameData* decodeFrame(CsbLoader* loader, stExpCsbNode* node, _DataInfo* info);
    static TextureData* decodeTexture(CsbLoader* loader, stExpCsbNode* node);
    static ContourData* decodeContour(CsbLoader* loader, stExpCsbNode* node);
    static void decodeNode(BaseData* node, CsbLoader* loader, stExpCsbNode* nodes, _DataInfo* info);

    // Track endings: the JSON and binary forms by version, XML always.
    static void finishMovementBone(MovementBoneData* movBoneData, _DataInfo* info);
    static void fixRotationContinuity(MovementBoneData* movBoneData);
    static void appendClosingFrame(MovementBoneData* movBoneData);

    std::condition_variable _wakeCondition;
    std::thread* _workerThread = nullptr;
    std::mutex _wakeMutex;
    std::mutex _requestMutex;
    std::mutex _resultMutex;
    std::mutex _fileMutex;
    unsigned long _pendingCount = 0;
    unsigned long _batchTotal = 0;
    std::atomic<bool> _quit{false};
    std::queue<_AsyncStruct*>* _requests = nullptr;
    std::queue<_DataInfo*>* _results = nullptr;

    static std::vector<std::string> _configFileList;
    static DataReaderHelper* _dataReaderHelper;
};

} // namespace kilnstudio
