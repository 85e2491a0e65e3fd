/*
 * Loads armature description files in XML, JSON or binary form into the ArmatureDataManager,
 * either at once on the caller's thread or through one worker thread. A static list of paths makes
 * repeated loads of one file do nothing. In the async path the caller reads the bytes and queues a
 * request, the worker decodes it into a _DataInfo on the results queue, and a scheduled main-loop
 * step takes one result per tick, loads its sprite sheets, reports progress and unschedules itself
 * when nothing is pending. The register steps hand decoded objects to the manager under its
 * registry mutex. The finishing steps adjust movements from older formats.
 */
#include "editor-support/studio/armature/DataReaderHelper.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/ArmatureNumbers.h"
#include "editor-support/studio/armature/Datas.h"
#include "platform/FileUtils.h"

namespace kilnstudio {

// Shared by all instances and cleared only by purge, so a path stays marked as loaded until then
// or until removeConfigFile.
std::vector<std::string> DataReaderHelper::_configFileList;
DataReaderHelper* DataReaderHelper::_dataReaderHelper = nullptr;

namespace {

// Set only on the worker thread, inside loadData, so isLoaderThread is true there alone.
thread_local bool t_armatureLoaderThread = false;

// Text up to and including the last "/".
std::string readerBasePath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // For "a/b/c.json" this gives "a/b/"; a name without a slash gives an empty base.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Text from the last "." on.
std::string readerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string readWholeFile(const std::string& path, const std::string& extension) {
    ssize_t size = 0;
    // Binary files are read in "rb" mode, all others in "r".
    const char* mode = extension == ".csb" ? "rb" : "r";
    unsigned char* bytes = kiln::FileUtils::getInstance()->getFileData(path, mode, &size);
    std::string content;
    if (bytes && size > 0) {
        content.assign(reinterpret_cast<const char*>(bytes), size_t(size));
    }
    // The buffer from getFileData is copied into the string and then freed.
    std::free(bytes);
    return content;
}

} // namespace

DataReaderHelper* DataReaderHelper::getInstance() {
    if (!_dataReaderHelper) {
        _dataReaderHelper = new (std::nothrow) DataReaderHelper();
    }
    return _dataReaderHelper;
}

void DataReaderHelper::purge() {
    _configFileList.clear();
    KILN_SAFE_RELEASE_NULL(_dataReaderHelper);
}

bool DataReaderHelper::isLoaderThread() { return t_armatureLoaderThread; }

DataReaderHelper::DataReaderHelper() = default;

DataReaderHelper::~DataReaderHelper() {
    if (_workerThread) {
        {
            std::lock_guard<std::mutex> wake(_wakeMutex);
            // _quit is set under the wake mutex so the worker cannot check it and then miss the
            // notification. The worker only leaves once the request queue is empty, so join waits
            // for queued files to decode.
            _quit = true;
        }
        _wakeCondition.notify_one();
        _workerThread->join();
        delete _workerThread;
        _workerThread = nullptr;
    }
    // Finished files that were never completed: their targets wait for no
    // callback any more.
    if (_pendingCount > 0) {
        // peek is used because the core may already be gone during shutdown.
        kiln::CoreServices* director = kiln::CoreServices::peek();
        if (kiln::Scheduler* scheduler = director ? director->getScheduler() : nullptr) {
            scheduler->unschedule(KILN_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack), this);
        }
    }
    // Each request holds a reference to its target, taken when it was queued.
    auto dropRequest = [](_AsyncStruct* request) {
        if (request) {
            KILN_SAFE_RELEASE(request->target);
            delete request;
        }
    };
    if (_results) {
        while (!_results->empty()) {
            _DataInfo* info = _results->front();
            _results->pop();
            // Results that were decoded but never handled lose their request and target here
            // without a progress callback.
            dropRequest(info->asyncRequest);
            delete info;
        }
    }
    if (_requests) {
        while (!_requests->empty()) {
            dropRequest(_requests->front());
            _requests->pop();
        }
    }
    delete _requests;
    delete _results;
    _requests = nullptr;
    _results = nullptr;
    if (_dataReaderHelper == this) {
        _dataReaderHelper = nullptr;
    }
}

void DataReaderHelper::addDataFromFile(const std::string& filePath) {
    // The path is recorded before reading, so a failed read or an unknown extension still counts
    // as loaded.
    if (std::find(_configFileList.begin(), _configFileList.end(), filePath) != _configFileList.end()) {
        return;
    }
    _configFileList.push_back(filePath);

    const std::string basePath = readerBasePath(filePath);
    const std::string extension = readerExtension(filePath);
    std::string content;
    {
        std::lock_guard<std::mutex> lock(_fileMutex);
        content = readWholeFile(filePath, extension);
    }

    _DataInfo info;
    info.filePath = filePath;
    info.basePath = basePath;
    // Any other extension reads the file but decodes nothing.
    if (extension == ".xml") {
        addDataFromCache(content, &info);
    } else if (extension == ".json" || extension == ".ExportJson") {
        addDataFromJsonCache(content, &info);
    } else if (extension == ".csb") {
        addDataFromBinaryCache(content.data(), content.size(), &info);
    }
}

void DataReaderHelper::addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath,
                                            const std::string& filePath, kiln::Ref* target,
                                            kiln::SEL_SCHEDULE selector) {
    if (std::find(_configFileList.begin(), _configFileList.end(), filePath) != _configFileList.end()) {
        // An already listed file reports the current progress at once. With 4 files in the batch
        // and 1 pending this gives 0.75; with no batch at all, 1.0.
        if (target && selector) {
            const float progress =
                _batchTotal == 0 && _pendingCount == 0
                    ? 1.0f
                    : _batchTotal == 0 ? 0.0f
                                       : float(_batchTotal - _pendingCount) / float(_batchTotal);
            (target->*selector)(progress);
        }
        return;
    }
    _configFileList.push_back(filePath);
    const std::string basePath = readerBasePath(filePath);

    // The first async load creates both queues and the worker, and registers purge to run when
    // workers are stopped.
    if (!_requests) {
        _requests = new std::queue<_AsyncStruct*>();
        _results = new std::queue<_DataInfo*>();
        _quit = false;
        _workerThread = new std::thread(&DataReaderHelper::loadData, this);
        // The loader reads files: it ends before they go at exit.
        kiln::CoreServices::addWorkerStop(&DataReaderHelper::purge);
    }

    // The per-tick step is scheduled only when the first file of a batch is queued.
    if (_pendingCount == 0) {
        if (kiln::Scheduler* scheduler = kiln::CoreServices::get()->getScheduler()) {
            scheduler->schedule(KILN_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack), this,
                                0, false);
        }
    }
    ++_pendingCount;
    ++_batchTotal;
    KILN_SAFE_RETAIN(target);

    auto* request = new _AsyncStruct();
    request->filePath = filePath;
    request->basePath = basePath;
    request->target = target;
    request->selector = selector;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    // The auto-load setting is captured now, so the worker decides from the request rather than
    // from the manager.
    request->autoLoadSheets = manager && manager->isAutoLoadSpriteFile();
    request->imagePath = imagePath;
    request->plistPath = plistPath;

    const std::string extension = readerExtension(filePath);
    {
        std::lock_guard<std::mutex> lock(_fileMutex);
        // The bytes are read on the calling thread under the file mutex; the worker only decodes.
        request->content = readWholeFile(kiln::FileUtils::getInstance()->fullPathForFilename(filePath),
                                         extension);
    }
    if (extension == ".json" || extension == ".ExportJson") {
        // A request left without format 1 or 2 is decoded as XML by the worker.
        request->format = 1;
    } else if (extension == ".csb") {
        request->format = 2;
    }

    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requests->push(request);
    }
    // Notifying under the wake mutex means the worker either sees the request before waiting or is
    // woken by this call.
    std::lock_guard<std::mutex> wake(_wakeMutex);
    _wakeCondition.notify_one();
}

void DataReaderHelper::loadData() {
    t_armatureLoaderThread = true;
    while (true) {
        _AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> wake(_wakeMutex);
            // The request queue is checked before _quit, so pending requests are always drained
            // before the thread ends.
            while (true) {
                {
                    std::lock_guard<std::mutex> lock(_requestMutex);
                    if (!_requests->empty()) {
                        request = _requests->front();
                        _requests->pop();
                        break;
                    }
                }
                if (_quit) {
                    break;
                }
                _wakeCondition.wait(wake);
            }
        }
        if (!request) {
            break;
        }

        auto* info = new _DataInfo();
        info->asyncRequest = request;
        info->filePath = request->filePath;
        info->basePath = request->basePath;
        if (request->format == 2) {
            addDataFromBinaryCache(request->content.data(), request->content.size(), info);
        } else {
            // Text formats stop at the first zero byte.
            const std::string text(request->content.c_str());
            if (request->format == 1) {
                addDataFromJsonCache(text, info);
            } else {
                addDataFromCache(text, info);
            }
        }

        std::lock_guard<std::mutex> lock(_resultMutex);
        // The finished info is left for the main-loop step to pick up, together with its request.
        _results->push(info);
    }
}

void DataReaderHelper::addDataAsyncCallBack(float /*dt*/) {
    // Handles one finished file per tick, so a batch of n files needs at least n ticks after
    // decoding.
    _DataInfo* info = nullptr;
    {
        std::lock_guard<std::mutex> lock(_resultMutex);
        if (!_results || _results->empty()) {
            return;
        }
        info = _results->front();
        _results->pop();
    }
    // A progress callback may purge the loader: it lives until this step ends.
    retain();

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    manager->releaseReplacedRecords();
    _AsyncStruct* request = info->asyncRequest;
    // An explicit sheet is loaded only when both the image and plist paths are given.
    if (!request->imagePath.empty() && !request->plistPath.empty()) {
        std::lock_guard<std::mutex> lock(_fileMutex);
        manager->addSpriteFrameFromFile(request->plistPath, request->imagePath, info->filePath);
    }
    // Sheet names queued while decoding are loaded here on the main thread from the file's folder,
    // each as <name>.plist and <name>.png.
    while (!info->sheetQueue.empty()) {
        const std::string name = info->sheetQueue.front();
        info->sheetQueue.pop();
        std::lock_guard<std::mutex> lock(_fileMutex);
        manager->addSpriteFrameFromFile(request->basePath + name + ".plist",
                                        request->basePath + name + ".png", info->filePath);
    }

    --_pendingCount;
    if (request->target && request->selector) {
        // After the first of 3 files, pending is 2 and progress is 1/3. _batchTotal is at least 1
        // here because this file counted toward it.
        const float progress = float(_batchTotal - _pendingCount) / float(_batchTotal);
        (request->target->*(request->selector))(progress);
    }
    KILN_SAFE_RELEASE(request->target);
    delete request;
    delete info;

    if (_pendingCount == 0) {
        // The batch count restarts only once every queued file has been handled.
        _batchTotal = 0;
        if (kiln::Scheduler* scheduler = kiln::CoreServices::get()->getScheduler()) {
            scheduler->unschedule(KILN_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack), this);
        }
    }
    release();
}

size_t DataReaderHelper::getFinishedCount() {
    // Counts decoded files that the main-loop step has not yet handled.
    std::lock_guard<std::mutex> lock(_resultMutex);
    return _results ? _results->size() : 0;
}

void DataReaderHelper::removeConfigFile(const std::string& configFile) {
    // Searches from the end, so the last matching entry is removed; std::next(found).base() is the
    // forward iterator to that entry.
    auto found = std::find(_configFileList.rbegin(), _configFileList.rend(), configFile);
    if (found != _configFileList.rend()) {
        _configFileList.erase(std::next(found).base());
    }
}

// --- shared decoder steps ---

void DataReaderHelper::registerArmature(ArmatureData* data, _DataInfo* info) {
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    // Decoding can happen on the worker, so each registration holds the manager's registry mutex.
    // The release afterwards drops the reference from decoding.
    std::lock_guard<std::recursive_mutex> lock(manager->getRegistryMutex());
    manager->addArmatureData(data->name, data, info->filePath);
    data->release();
}

void DataReaderHelper::registerAnimation(AnimationData* data, _DataInfo* info) {
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    std::lock_guard<std::recursive_mutex> lock(manager->getRegistryMutex());
    manager->addAnimationData(data->name, data, info->filePath);
    data->release();
}

void DataReaderHelper::registerTexture(TextureData* data, _DataInfo* info) {
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    std::lock_guard<std::recursive_mutex> lock(manager->getRegistryMutex());
    manager->addTextureData(data->name, data, info->filePath);
    data->release();
}

bool DataReaderHelper::isAutoLoading(_DataInfo* info) {
    // For async loads the setting captured when the request was queued is used.
    if (info->asyncRequest) {
        return info->asyncRequest->autoLoadSheets;
    }
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    return manager && manager->isAutoLoadSpriteFile();
}

void DataReaderHelper::addListedSheet(const std::string& sheetName, _DataInfo* info) {
    const size_t dot = sheetName.find_last_of('.');
    // "hero.png" becomes "hero", giving hero.plist and hero.png; a name without a dot is used
    // whole.
    const std::string stem = dot == std::string::npos ? sheetName : sheetName.substr(0, dot);
    // Async loads defer sheet loading to the main-loop step; synchronous loads add the sheet at
    // once.
    if (info->asyncRequest) {
        info->sheetQueue.push(stem);
    } else {
        ArmatureDataManager::getInstance()->addSpriteFrameFromFile(
            info->basePath + stem + ".plist", info->basePath + stem + ".png", info->filePath);
    }
}

void DataReaderHelper::fixRotationContinuity(MovementBoneData* movBoneData) {
    constexpr float pi = 3.14159265358979323846f;
    // Walks backward and shifts the earlier frame by 2π whenever the skew jumps more than π. With
    // 3.0 after -3.0 the difference is 6.0, so the earlier frame becomes about 3.283. A shifted
    // frame is then compared with its own predecessor, so the correction carries further back.
    for (ssize_t j = movBoneData->frames.size() - 1; j > 0; --j) {
        FrameData* frame = movBoneData->frames.at(j);
        FrameData* previous = movBoneData->frames.at(j - 1);
        const float differenceX = frame->skewX - previous->skewX;
        if (differenceX < -pi) {
            previous->skewX -= 2 * pi;
        } else if (differenceX > pi) {
            previous->skewX += 2 * pi;
        }
        const float differenceY = frame->skewY - previous->skewY;
        if (differenceY < -pi) {
            previous->skewY -= 2 * pi;
        } else if (differenceY > pi) {
            previous->skewY += 2 * pi;
        }
    }
}

void DataReaderHelper::appendClosingFrame(MovementBoneData* movBoneData) {
    if (movBoneData->frames.empty()) {
        return;
    }
    FrameData* closing = new (std::nothrow) FrameData();
    if (!closing) {
        return;
    }
    closing->copy(movBoneData->frames.back());
    // The closing copy of the last frame sits at the bone's total duration, truncated; a total of
    // 9 puts it at index 9.
    closing->frameIndex = truncToInt(movBoneData->duration);
    movBoneData->addFrameData(closing);
    closing->release();
}

void DataReaderHelper::finishMovementBone(MovementBoneData* movBoneData, _DataInfo* info) {
    // Both fixes apply only to files older than their version thresholds; newer files keep their
    // frames as decoded.
    if (info->formatVersion < VERSION_CHANGE_ROTATION_RANGE) {
        fixRotationContinuity(movBoneData);
    }
    if (info->formatVersion < VERSION_COMBINED) {
        appendClosingFrame(movBoneData);
    }
}

} // namespace kilnstudio
