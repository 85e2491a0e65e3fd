#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kiln::experimental {

// One decoded file of the id-based engine, shared by every play of its path.
// Up to 1 MiB of 16-bit PCM it is decoded whole and handed to OpenAL as one
// buffer; larger files keep only their first three 0.1 s pieces, the rest is
// streamed by each player. Decoding runs on a worker (`readDataTask`); plays
// that wait for the file are handed to the main thread once it is settled
// (ready or failed), through the dispatcher given at construction.
class AudioCache {
public:
    using Dispatcher = std::function<void(std::function<void()>)>;

    static constexpr int64_t kStreamingThreshold = 0x100000;
    static constexpr int kQueueBufferCount = 3;
    static constexpr float kQueueBufferTime = 0.1f;

    AudioCache(const std::string& fullPath, Dispatcher dispatcher);
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // Worker thread.
    void readDataTask();
    // Runs the callback on the main thread once the file is settled.
    void addCallbacks(std::function<void()> callback);
    // Ends a running decode at its next step; the cache then never becomes ready.
    void stopDecoding() { _exitDecoding = true; }

    // Settled and playable.
    bool isReady() const;
    bool isStreamed() const { return _queueBufferFrames != 0; }

    // Valid once ready.
    int64_t dataSize() const { return _dataSize; }
    int format() const { return _format; }
    int sampleRate() const { return _sampleRate; }
    float duration() const { return _duration; }
    int bytesPerFrame() const { return _bytesPerFrame; }
    unsigned int alBufferId() const { return _alBufferId; }
    int64_t bytesRead() const { return _bytesRead.load(); }
    const std::vector<int16_t>& queueBuffer(int index) const { return _queBuffers[index]; }
    unsigned int queueBufferFrames() const { return _queueBufferFrames; }
    unsigned int queueBufferBytes() const { return _queueBufferBytes; }
    const std::string& fullPath() const { return _fileFullPath; }

private:
    bool decode();
    void settle(bool ready);

    int64_t _dataSize = 0;
    int _format = 0;
    int _sampleRate = 0;
    float _duration = 0.0f;
    int _bytesPerFrame = 0;
    unsigned int _alBufferId = 0;
    std::atomic<int64_t> _bytesRead{0};
    std::vector<int16_t> _queBuffers[kQueueBufferCount];
    unsigned int _queueBufferFrames = 0;
    unsigned int _queueBufferBytes = 0;

    mutable std::mutex _callbackMutex;
    bool _settled = false;
    bool _ready = false;
    std::vector<std::function<void()>> _callbacks;
    std::atomic<bool> _exitDecoding{false};
    std::string _fileFullPath;
    Dispatcher _dispatcher;
};

} // namespace kiln::experimental
