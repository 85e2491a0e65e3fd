#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"

namespace kiln {
class Scheduler;
}

namespace kiln::experimental {

class AudioCache;
class AudioEngineThreadPool;
class AudioPlayer;

// The machinery under the id-based audio engine: the OpenAL device, context
// and 32 sources, one decoded cache per path, one player per live id and the
// decoding workers. Every table is the main thread's: a file that becomes
// ready on a worker hands its waiting starts to the main thread through the
// scheduler, so they run in a later frame.
class AudioEngineImpl : public kiln::Ref {
public:
    static constexpr int kMaxSources = 32;
    static constexpr float kUpdateInterval = 0.05f;

    AudioEngineImpl();
    ~AudioEngineImpl() override;

    bool init();
    // Stops every sound and worker and gives back the OpenAL context and
    // device, at once: the engine's end may come inside a finish function,
    // whose script call defers the object's deletion past a new engine's
    // start, and that engine opens the device again.
    void shutdown();
    // The new id, or -1 without a device or a free source.
    int play2d(const std::string& filePath, bool loop, float volume);
    void setVolume(int audioID, float volume);
    void setLoop(int audioID, bool loop);
    bool pause(int audioID);
    bool resume(int audioID);
    bool stop(int audioID);
    void stopAll();
    float getDuration(int audioID);
    float getCurrentTime(int audioID);
    // False when not started, out of the file, or refused by OpenAL.
    bool setCurrentTime(int audioID, float time);
    void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    void uncache(const std::string& filePath);
    void uncacheAll();
    void update(float dt);

    // What tests look at.
    size_t cacheCount() const { return _audioCaches.size(); }
    size_t playerCount() const { return _audioPlayers.size(); }
    bool isUpdateScheduled() const { return !_lazyInitLoop; }
    AudioPlayer* player(int audioID) const;
    std::shared_ptr<AudioCache> cache(const std::string& filePath) const;
    int decodeCount() const { return _decodeCount; }
    int workerCount() const;

private:
    void _play2d(const std::shared_ptr<AudioCache>& cache, int audioID);
    void finishPlayer(int audioID);
    void releaseSource(unsigned int source);

    AudioEngineThreadPool* _threadPool = nullptr;
    unsigned int _alSources[kMaxSources] = {};
    std::unordered_map<unsigned int, bool> _alSourceUsed;
    std::unordered_map<std::string, std::shared_ptr<AudioCache>> _audioCaches;
    std::unordered_map<int, std::unique_ptr<AudioPlayer>> _audioPlayers;
    std::vector<std::weak_ptr<AudioCache>> _removeCaches;
    std::vector<int> _removeAudioIDs;
    bool _lazyInitLoop = true;
    int _currentAudioID = 0;
    int _decodeCount = 0;
    kiln::Scheduler* _scheduler = nullptr;
    std::shared_ptr<char> _alive;
    bool _shutDown = false;
};

} // namespace kiln::experimental
