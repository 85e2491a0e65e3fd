#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kiln::experimental {

class AudioCache;

// One instance of the id-based engine on one OpenAL source. A static file
// plays from its cache's buffer; a streamed one rotates three buffers of
// its own, refilled from the file by a thread of the player's. Created,
// started and destroyed on the main thread.
class AudioPlayer {
public:
    AudioPlayer(unsigned int source, const std::string& filePath, bool loop, float volume);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // False when the cache is not ready or OpenAL refuses.
    bool play2d(const std::shared_ptr<AudioCache>& cache);

    // Streamed players: false once the refill thread has ended.
    bool setLoop(bool loop);
    // Streamed players: false for a time outside the file or an ended refill thread.
    bool setTime(float seconds);
    float currentTime() const;

    // Played to its end: the source stopped and, streamed, nothing is left to queue.
    bool isFinished() const;

    unsigned int source() const { return _alSource; }
    bool ready() const { return _ready; }
    bool streaming() const { return _streamingSource; }
    const std::string& filePath() const { return _filePath; }
    const std::shared_ptr<AudioCache>& cache() const { return _cache; }
    float volume() const { return _volume; }
    void setVolumeValue(float volume) { _volume = volume; }
    bool loop() const { return _loop; }
    void setLoopValue(bool loop) { _loop = loop; }
    const std::function<void(int, const std::string&)>& finishCallback() const { return _finishCallback; }
    void setFinishCallback(std::function<void(int, const std::string&)> callback) {
        _finishCallback = std::move(callback);
    }

private:
    void rotateBufferThread(int64_t offsetFrame);

    std::shared_ptr<AudioCache> _cache;
    std::string _filePath;
    float _volume;
    bool _loop;
    std::function<void(int, const std::string&)> _finishCallback;
    bool _ready = false;
    unsigned int _alSource;
    bool _streamingSource = false;
    unsigned int _bufferIds[3] = {};

    // Shared with the refill thread.
    mutable std::mutex _sleepMutex;
    std::condition_variable _sleepCondition;
    float _currTime = 0.0f;
    bool _timeDirty = false;
    bool _streamLoop = false;
    bool _exitThread = false;
    bool _threadEnded = false;
    std::thread _rotateBufferThread;
};

} // namespace kiln::experimental
