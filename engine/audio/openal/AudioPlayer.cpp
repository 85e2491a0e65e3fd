/*
 * Plays one id on one OpenAL source from a settled AudioCache. play2d attaches the cache's whole
 * buffer, or for a streamed cache queues three buffers filled from its first pieces and starts
 * rotateBufferThread. That thread reopens the file, reads on from the fourth piece and refills
 * each processed buffer. The main thread and the refill thread share _currTime, _timeDirty,
 * _streamLoop, _exitThread and _threadEnded under _sleepMutex. The destructor sets _exitThread,
 * wakes the thread and joins it before deleting the stream buffers.
 */
#include "audio/openal/AudioPlayer.h"

#include <chrono>
#include <vector>

#include <AL/al.h>

#include "audio/openal/AudioCache.h"
#include "audio/platform/AudioFileReader.h"
#include "core/Log.h"

namespace kiln::experimental {

namespace {
// Shorter than the 0.3 s the three 0.1 s buffers hold, so the thread checks more often than the
// queue drains.
constexpr auto kRefillWait = std::chrono::milliseconds(75);
}

AudioPlayer::AudioPlayer(unsigned int source, const std::string& filePath, bool loop, float volume)
    : _filePath(filePath), _volume(volume), _loop(loop), _alSource(source) {}

AudioPlayer::~AudioPlayer() {
    {
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _exitThread = true;
    }
    // Wakes a waiting thread at once rather than after its 75 ms wait.
    _sleepCondition.notify_all();
    if (_rotateBufferThread.joinable()) {
        _rotateBufferThread.join();
    }
    if (_streamingSource) {
        // The buffers must be off the source before they can go.
        alSourceStop(_alSource);
        alSourcei(_alSource, AL_BUFFER, 0);
        alDeleteBuffers(3, _bufferIds);
        alGetError();
    }
}

bool AudioPlayer::play2d(const std::shared_ptr<AudioCache>& cache) {
    if (!cache || !cache->isReady()) {
        return false;
    }
    // Kept so the cache stays alive while the refill thread reads it.
    _cache = cache;
    alGetError();
    // Detaching first clears anything left on a reused source.
    alSourcei(_alSource, AL_BUFFER, 0);
    alSourcef(_alSource, AL_PITCH, 1.0f);
    alSourcef(_alSource, AL_GAIN, _volume);
    if (cache->isStreamed()) {
        _streamingSource = true;
        alGenBuffers(3, _bufferIds);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            // Reset so the destructor does not delete buffers that were never generated.
            _streamingSource = false;
            kiln::log("%s:alGenBuffers error code:%x", __PRETTY_FUNCTION__, error);
            return false;
        }
        // The thread rewinds the file itself, so the source must not loop its own queue.
        alSourcei(_alSource, AL_LOOPING, AL_FALSE);
        for (int i = 0; i < 3; ++i) {
            const std::vector<int16_t>& piece = cache->queueBuffer(i);
            alBufferData(_bufferIds[i], cache->format(), piece.data(),
                         static_cast<ALsizei>(piece.size() * sizeof(int16_t)), cache->sampleRate());
        }
        alSourceQueueBuffers(_alSource, 3, _bufferIds);
        {
            std::lock_guard<std::mutex> lock(_sleepMutex);
            _streamLoop = _loop;
        }
        // The refill thread reads on from the first frame the three pieces did not hold.
        int64_t offset = static_cast<int64_t>(3) * cache->queueBufferFrames();
        _rotateBufferThread = std::thread([this, offset] { rotateBufferThread(offset); });
    } else {
        alSourcei(_alSource, AL_LOOPING, _loop ? AL_TRUE : AL_FALSE);
        alSourcei(_alSource, AL_BUFFER, static_cast<ALint>(cache->alBufferId()));
    }
    alSourcePlay(_alSource);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        kiln::log("%s:alSourcePlay error code:%x", __PRETTY_FUNCTION__, error);
        return false;
    }
    // Set only after alSourcePlay succeeded; until then isFinished reports false.
    _ready = true;
    return true;
}

void AudioPlayer::rotateBufferThread(int64_t offsetFrame) {
    const AudioCache& cache = *_cache;
    long error = 0;
    std::unique_ptr<KilnAudio::platform::AudioFileReader> reader =
        KilnAudio::platform::AudioFileReader::open(cache.fullPath(), &error);
    // The lock is held for the whole loop and released only inside wait_for, so setters wait until
    // the thread sleeps.
    std::unique_lock<std::mutex> lock(_sleepMutex);
    if (!reader) {
        kiln::log("%s: ExtAudioFileOpenURL FAILED, Error = %ld", __PRETTY_FUNCTION__, error);
        _threadEnded = true;
        return;
    }
    // Four bytes per frame gives 2 channels.
    int channels = cache.bytesPerFrame() / 2;
    std::vector<int16_t> piece(static_cast<size_t>(cache.queueBufferFrames()) * channels);
    if (offsetFrame != 0) {
        reader->seekFrame(offsetFrame);
    }
    while (!_exitThread) {
        ALint state = 0;
        alGetSourcei(_alSource, AL_SOURCE_STATE, &state);
        // A source that ran dry while this thread slept is refilled and started again.
        if (state == AL_PLAYING || state == AL_STOPPED) {
            ALint processed = 0;
            alGetSourcei(_alSource, AL_BUFFERS_PROCESSED, &processed);
            while (processed-- > 0 && !_exitThread) {
                // A seek requested by setTime takes the place of this step's 0.1 s advance.
                if (_timeDirty) {
                    _timeDirty = false;
                    reader->seekFrame(static_cast<int64_t>(_currTime * cache.sampleRate()));
                } else {
                    // Each refilled buffer adds 0.1 s; past the duration the time wraps to 0 when
                    // looping, otherwise it holds at the duration.
                    _currTime += AudioCache::kQueueBufferTime;
                    if (_currTime > cache.duration()) {
                        _currTime = _streamLoop ? 0.0f : cache.duration();
                    }
                }
                int64_t frames = reader->readFrames(piece.data(), cache.queueBufferFrames());
                // At the end of the file, a non-looping stream ends the thread, while a looping
                // one rewinds and reads from frame 0.
                if (frames <= 0) {
                    if (!_streamLoop) {
                        _exitThread = true;
                        break;
                    }
                    reader->seekFrame(0);
                    frames = reader->readFrames(piece.data(), cache.queueBufferFrames());
                }
                ALuint buffer = 0;
                // The oldest processed buffer is refilled and queued again at the end.
                alSourceUnqueueBuffers(_alSource, 1, &buffer);
                alBufferData(buffer, cache.format(), piece.data(), static_cast<ALsizei>(frames * cache.bytesPerFrame()),
                             cache.sampleRate());
                alSourceQueueBuffers(_alSource, 1, &buffer);
            }
            ALint queued = 0;
            alGetSourcei(_alSource, AL_BUFFERS_QUEUED, &queued);
            if (state == AL_STOPPED && !_exitThread && queued > 0) {
                alSourcePlay(_alSource);
            }
            alGetError();
        }
        if (_exitThread) {
            break;
        }
        _sleepCondition.wait_for(lock, kRefillWait);
    }
    // isFinished waits for this, so a stopped streaming source counts as finished only once the
    // thread has quit.
    _threadEnded = true;
}

bool AudioPlayer::setLoop(bool loop) {
    std::lock_guard<std::mutex> lock(_sleepMutex);
    _loop = loop;
    // _loop is stored even after the thread has ended, but false tells the caller the stream can
    // no longer change.
    if (_exitThread) {
        return false;
    }
    _streamLoop = loop;
    return true;
}

bool AudioPlayer::setTime(float seconds) {
    std::lock_guard<std::mutex> lock(_sleepMutex);
    // Accepts times in [0, duration); the negated comparison also rejects NaN.
    if (seconds < 0.0f || !(seconds < _cache->duration()) || _exitThread) {
        return false;
    }
    _currTime = seconds;
    _timeDirty = true;
    return true;
}

float AudioPlayer::currentTime() const {
    std::lock_guard<std::mutex> lock(_sleepMutex);
    return _currTime;
}

bool AudioPlayer::isFinished() const {
    if (!_ready) {
        return false;
    }
    ALint state = 0;
    alGetSourcei(_alSource, AL_SOURCE_STATE, &state);
    // Playing, paused and initial sources all count as unfinished.
    if (state != AL_STOPPED) {
        return false;
    }
    if (!_streamingSource) {
        return true;
    }
    std::lock_guard<std::mutex> lock(_sleepMutex);
    return _threadEnded;
}

} // namespace kiln::experimental
