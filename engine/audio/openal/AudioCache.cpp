/*
 * Decodes one audio file on a worker thread into 16-bit PCM, then reports the outcome to every
 * caller waiting on it. readDataTask runs decode and then settle. settle marks the cache settled
 * under _callbackMutex and passes each queued callback to the dispatcher; addCallbacks queues a
 * callback before that point and dispatches it directly after. Small files end in one OpenAL
 * buffer that the cache owns and frees in its destructor, while large ones keep only their first
 * kQueueBufferCount pieces for players to stream from. The stopDecoding flag is read between
 * steps, so a decode can end early and settle as not ready.
 */
#include "audio/openal/AudioCache.h"

#include <AL/al.h>

#include "audio/platform/AudioFileReader.h"
#include "core/Log.h"

namespace kiln::experimental {

namespace {
// Whole files are decoded in pieces of this length, checking for an exit between them.
constexpr float kDecodeStepSeconds = 0.3f;
// The operation named in the decoding's log lines.
const char* const kReadDataTask = "void kiln::experimental::AudioCache::readDataTask()";
} // namespace

AudioCache::AudioCache(const std::string& fullPath, Dispatcher dispatcher)
    : _fileFullPath(fullPath), _dispatcher(std::move(dispatcher)) {}

// The id is nonzero only after alGenBuffers succeeded; alGetError clears any error from the delete
// so a later check does not report it.
AudioCache::~AudioCache() {
    if (_alBufferId != 0) {
        alDeleteBuffers(1, &_alBufferId);
        alGetError();
    }
}

bool AudioCache::isReady() const {
    std::lock_guard<std::mutex> lock(_callbackMutex);
    return _ready;
}

// settle runs on success and on failure alike, so queued callbacks are dispatched either way and
// must test isReady themselves.
void AudioCache::readDataTask() { settle(decode()); }

bool AudioCache::decode() {
    long error = 0;
    std::unique_ptr<KilnAudio::platform::AudioFileReader> reader =
        KilnAudio::platform::AudioFileReader::open(_fileFullPath, &error);
    if (!reader) {
        kiln::log("%s: ExtAudioFileOpenURL FAILED, Error = %ld", kReadDataTask, error);
        return false;
    }
    int channels = reader->channels();
    if (channels > 2) {
        kiln::log("%s: Unsupported Format, channel count is greater than stereo", kReadDataTask);
        return false;
    }
    // Two bytes per sample per channel. For example, 10 s of stereo at 44100 Hz is 441000 frames
    // and 1764000 bytes, above the 1 MiB threshold, so that file streams.
    _bytesPerFrame = 2 * channels;
    int64_t frames = reader->lengthFrames();
    _dataSize = frames * _bytesPerFrame;
    _format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    _sampleRate = static_cast<int>(reader->sampleRate());
    _duration = static_cast<float>(static_cast<double>(frames) / reader->sampleRate());

    if (_dataSize > kStreamingThreshold) {
        // At 44100 Hz a piece is 4410 frames, or 17640 bytes in stereo.
        _queueBufferFrames = static_cast<unsigned int>(_sampleRate * kQueueBufferTime);
        _queueBufferBytes = _queueBufferFrames * static_cast<unsigned int>(_bytesPerFrame);
        // Each piece is sized for a full step and then shrunk to the frames actually read, so a
        // short file leaves shorter or empty pieces; the player uploads each piece at its own
        // size.
        for (std::vector<int16_t>& piece : _queBuffers) {
            piece.assign(static_cast<size_t>(_queueBufferFrames) * channels, 0);
            int64_t got = reader->readFrames(piece.data(), _queueBufferFrames);
            piece.resize(static_cast<size_t>(got * channels));
            _bytesRead += got * _bytesPerFrame;
        }
        return !_exitDecoding;
    }

    // The whole file is decoded before OpenAL sees any of it: it copies the
    // buffer once, complete.
    std::vector<int16_t> pcm(static_cast<size_t>(frames * channels), 0);
    // At 44100 Hz a step is 13230 frames; the floor of 1 keeps the loop moving for a tiny rate.
    int64_t step = std::max<int64_t>(1, static_cast<int64_t>(_sampleRate * kDecodeStepSeconds));
    int64_t done = 0;
    while (done < frames) {
        if (_exitDecoding) {
            return false;
        }
        int64_t got = reader->readFrames(pcm.data() + done * channels, std::min(step, frames - done));
        if (got <= 0) {
            break;  // a file shorter than it said: the rest stays silent
        }
        done += got;
    }
    // Clears any stale error so the check after alGenBuffers sees only its own.
    alGetError();
    alGenBuffers(1, &_alBufferId);
    ALenum alError = alGetError();
    if (alError != AL_NO_ERROR) {
        // Reset so the destructor does not delete an id that was never generated.
        _alBufferId = 0;
        kiln::log("%s: attaching audio to buffer fail: %x", kReadDataTask, alError);
        return false;
    }
    alBufferData(_alBufferId, _format, pcm.data(), static_cast<ALsizei>(_dataSize), _sampleRate);
    alError = alGetError();
    if (alError != AL_NO_ERROR) {
        kiln::log("%s: attaching audio to buffer fail: %x", kReadDataTask, alError);
        return false;
    }
    // bytesRead equal to dataSize is what setCurrentTime takes to mean the whole file is in the
    // buffer.
    _bytesRead = _dataSize;
    return !_exitDecoding;
}

void AudioCache::settle(bool ready) {
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard<std::mutex> lock(_callbackMutex);
        _settled = true;
        _ready = ready;
        // The callbacks are swapped out under the lock and dispatched outside it. addCallbacks
        // checks _settled under the same lock, so each callback is either queued before this swap
        // or dispatched directly.
        waiting.swap(_callbacks);
    }
    for (std::function<void()>& callback : waiting) {
        _dispatcher(std::move(callback));
    }
}

void AudioCache::addCallbacks(std::function<void()> callback) {
    {
        std::lock_guard<std::mutex> lock(_callbackMutex);
        if (!_settled) {
            _callbacks.push_back(std::move(callback));
            return;
        }
    }
    _dispatcher(std::move(callback));
}

} // namespace kiln::experimental
