/*
 * Wraps file loads in retained request objects and runs them one after another on an operation
 * queue's thread. Each file is loaded into its sound id through the engine, and the engine's
 * progress rises by an equal share per request. A completion notification is posted at the end.
 */
#include "audio/openal/CDAsynchBufferLoader.h"

#include "audio/openal/CDSoundEngine.h"
#include "audio/platform/NotificationCenter.h"

namespace KilnAudio {

// The request comes back autoreleased; a loader that stores it takes its own retain in init.
CDBufferLoadRequest* CDBufferLoadRequest::create(int soundId, const std::string& filePath) {
    auto* request = new CDBufferLoadRequest();
    request->init(soundId, filePath);
    request->autorelease();
    return request;
}

void CDBufferLoadRequest::init(int soundId, const std::string& filePath) {
    _soundId = soundId;
    _filePath = filePath;
}

CDAsynchBufferLoader::~CDAsynchBufferLoader() {
    // Balances the retain that init took for each stored request.
    for (CDBufferLoadRequest* request : _loadRequests) {
        request->release();
    }
}

void CDAsynchBufferLoader::init(const std::vector<CDBufferLoadRequest*>& loadRequests, CDSoundEngine* soundEngine) {
    for (CDBufferLoadRequest* request : loadRequests) {
        // Null entries are dropped, so the count and the progress step cover only real requests.
        if (request) {
            request->retain();
            _loadRequests.push_back(request);
        }
    }
    _soundEngine = soundEngine;
}

void CDAsynchBufferLoader::main() {
    _soundEngine->setAsynchLoadProgress(0.0f);
    size_t count = _loadRequests.size();
    if (count > 0) {
        // With four requests the step is 0.25, so progress reads 0.25, 0.5, 0.75 and 1.0. It rises
        // whether or not a load succeeded, because loadBuffer's result is not checked.
        float step = 1.0f / static_cast<float>(count);
        for (CDBufferLoadRequest* request : _loadRequests) {
            _soundEngine->loadBuffer(request->soundId(), request->filePath());
            _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + step);
        }
    }
    // Set exactly, so float rounding in the sum cannot leave it short of 1, and an empty list
    // still goes from 0 to 1.
    _soundEngine->setAsynchLoadProgress(1.0f);
    platform::NotificationCenter::defaultCenter()->postNotification(kCDN_AsynchLoadComplete);
}

} // namespace KilnAudio
