#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"

namespace KilnAudio {

class CDSoundEngine;

// File path to sound id of the sound engine, reusing the ids of released files.
class CDBufferManager : public kiln::Ref {
public:
    CDBufferManager() = default;
    // The engine is not retained.
    void initWithEngine(CDSoundEngine* engine);

    // The id loaded for exactly this path; otherwise, with `create`, a freed
    // or new id loaded from the file. -1 when there is none or loading failed.
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

    size_t loadedCount() const { return _loadedBuffers.size(); }

private:
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    CDSoundEngine* _soundEngine = nullptr;
    int _nextBufferId = 0;
};

} // namespace KilnAudio
