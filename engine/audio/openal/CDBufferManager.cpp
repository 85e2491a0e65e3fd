/*
 * Maps file paths to the engine's sound ids. A lookup returns the id already loaded for a path,
 * or, when asked, loads the file into an id taken from the freed list or from a counter. Releasing
 * a path unloads its buffer and gives its id back for reuse.
 */
#include "audio/openal/CDBufferManager.h"

#include "audio/openal/CDSoundEngine.h"

namespace KilnAudio {

void CDBufferManager::initWithEngine(CDSoundEngine* engine) {
    _soundEngine = engine;
    _loadedBuffers.reserve(64);
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end()) {
        return found->second;
    }
    if (!create || !_soundEngine) {
        return -1;
    }
    int soundId;
    // Freed ids are reused last in, first out. If "a" (id 0) and then "b" (id 1) are released, the
    // next new file gets 1.
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (_soundEngine->loadBuffer(soundId, filePath)) {
        _loadedBuffers[filePath] = soundId;
        return soundId;
    }
    // A failed load returns the id to the freed list, so failures use up no ids. The path is not
    // recorded, so the next call tries again.
    _freedBuffers.push_back(soundId);
    return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    auto found = _loadedBuffers.find(filePath);
    if (found == _loadedBuffers.end()) {
        return;
    }
    int soundId = found->second;
    if (_soundEngine) {
        _soundEngine->unloadBuffer(soundId);
    }
    // The map entry goes even without an engine, so the path can be loaded afresh later.
    _loadedBuffers.erase(found);
    _freedBuffers.push_back(soundId);
}

} // namespace KilnAudio
