/*
 * Plays a movie's sound through OpenAL on a private device and context, made current only for the
 * calling thread through the thread-local context extension. Each method binds that context first.
 * Buffers move between `_queued`, which mirrors the source's queue in order together with each
 * buffer's frame count, and `_spare`, from which queue() reuses them after service() takes back
 * the ones already heard.
 */
#include "audio/movie/MovieSoundOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace kiln {

namespace {

using SetThreadContext = ALCboolean(ALC_APIENTRY*)(ALCcontext*);

SetThreadContext threadContextFunction() {
    if (!alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) {
        return nullptr;
    }
    return reinterpret_cast<SetThreadContext>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
}

} // namespace

std::unique_ptr<MovieSoundOutput> MovieSoundOutput::open(int sampleRate, int channels, std::string* error) {
    if (sampleRate <= 0 || (channels != 1 && channels != 2)) {
        *error = "unsupported sound format";
        return nullptr;
    }
    // Checked before anything is opened, because bind() and the destructor call this function
    // without testing it.
    if (!threadContextFunction()) {
        *error = "OpenAL has no thread-local contexts";
        return nullptr;
    }
    std::unique_ptr<MovieSoundOutput> output(new MovieSoundOutput());
    output->_sampleRate = sampleRate;
    output->_channels = channels;
    // On each failure below, the returned null destroys `output`, whose destructor frees only the
    // device and context that were already set.
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        *error = "no OpenAL device";
        return nullptr;
    }
    output->_device = device;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        *error = "no OpenAL context";
        return nullptr;
    }
    output->_context = context;
    output->bind();
    // Clears any earlier error so the check below sees only alGenSources.
    alGetError();
    alGenSources(1, &output->_source);
    if (alGetError() != AL_NO_ERROR) {
        *error = "no OpenAL source";
        return nullptr;
    }
    output->_hasSource = true;
    return output;
}

MovieSoundOutput::~MovieSoundOutput() {
    if (_context) {
        bind();
        if (_hasSource) {
            alSourceStop(_source);
            // Detaches the queued buffers so the deletes below are not refused for buffers still
            // attached.
            alSourcei(_source, AL_BUFFER, 0);
            alDeleteSources(1, &_source);
        }
        for (const Pending& p : _queued) {
            alDeleteBuffers(1, &p.buffer);
        }
        for (unsigned int buffer : _spare) {
            alDeleteBuffers(1, &buffer);
        }
        // Unbinds first so the thread is not left with a destroyed context current.
        threadContextFunction()(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(_context));
    }
    if (_device) {
        alcCloseDevice(static_cast<ALCdevice*>(_device));
    }
}

void MovieSoundOutput::bind() {
    threadContextFunction()(static_cast<ALCcontext*>(_context));
}

void MovieSoundOutput::queue(const int16_t* samples, int frames) {
    if (frames <= 0) {
        return;
    }
    bind();
    unsigned int buffer = 0;
    if (!_spare.empty()) {
        buffer = _spare.front();
        _spare.pop_front();
    } else {
        alGenBuffers(1, &buffer);
    }
    ALenum format = _channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // The size is in bytes: 1024 stereo frames give 1024 × 2 × 2 = 4096.
    alBufferData(buffer, format, samples, frames * _channels * static_cast<int>(sizeof(int16_t)), _sampleRate);
    alSourceQueueBuffers(_source, 1, &buffer);
    _queued.push_back({buffer, frames});
    restartIfStarved();
}

void MovieSoundOutput::service() {
    bind();
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    // Processed buffers leave the source oldest first, which matches the front of `_queued`.
    for (ALint i = 0; i < processed && !_queued.empty(); ++i) {
        unsigned int buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        _queued.pop_front();
        _spare.push_back(buffer);
    }
    restartIfStarved();
}

// A source that ran out of queued sound stops by itself: it plays again once there is more.
void MovieSoundOutput::restartIfStarved() {
    if (!_playing || _queued.empty()) {
        return;
    }
    ALint state = 0;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
        alSourcePlay(_source);
    }
}

double MovieSoundOutput::queuedSeconds() {
    bind();
    long frames = 0;
    for (const Pending& p : _queued) {
        frames += p.frames;
    }
    ALint offset = 0;
    // The offset counts from the oldest buffer still queued, which `_queued` also includes. With
    // three buffers of 1024 frames and an offset of 512 at 48000 Hz, 2560 frames remain, about
    // 0.053 s.
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    frames -= offset;
    return frames > 0 ? static_cast<double>(frames) / _sampleRate : 0.0;
}

void MovieSoundOutput::play() {
    bind();
    _playing = true;
    if (!_queued.empty()) {
        alSourcePlay(_source);
    }
}

void MovieSoundOutput::pause() {
    bind();
    _playing = false;
    alSourcePause(_source);
}

void MovieSoundOutput::flush() {
    bind();
    // With this false, later queue() calls do not restart the source until play().
    _playing = false;
    alSourceStop(_source);
    // Detaching the buffers of a stopped source drops its whole queue.
    alSourcei(_source, AL_BUFFER, 0);
    for (const Pending& p : _queued) {
        _spare.push_back(p.buffer);
    }
    _queued.clear();
    // Returns the source to its initial state, so the next sample offset starts at zero.
    alSourceRewind(_source);
}

} // namespace kiln
