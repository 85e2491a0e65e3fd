#pragma once

#include <string>
#include <vector>

#include "audio/platform/OperationQueue.h"
#include "core/Ref.h"

namespace KilnAudio {

class CDSoundEngine;

// One file to load into one sound id.
class CDBufferLoadRequest : public kiln::Ref {
public:
    static CDBufferLoadRequest* create(int soundId, const std::string& filePath);
    void init(int soundId, const std::string& filePath);
    const std::string& filePath() const { return _filePath; }
    int soundId() const { return _soundId; }

private:
    std::string _filePath;
    int _soundId = 0;
};

// Loads its requests in order on an operation queue's thread, moving the
// engine's progress from 0 to 1, then posts "kCDN_AsynchLoadComplete" from
// there. The requests are retained; the engine waits for the loader when it
// is destroyed, so the loader only points at it.
class CDAsynchBufferLoader : public platform::Operation {
public:
    CDAsynchBufferLoader() = default;
    ~CDAsynchBufferLoader() override;
    void init(const std::vector<CDBufferLoadRequest*>& loadRequests, CDSoundEngine* soundEngine);
    void main() override;

private:
    std::vector<CDBufferLoadRequest*> _loadRequests;
    CDSoundEngine* _soundEngine = nullptr;
};

} // namespace KilnAudio
