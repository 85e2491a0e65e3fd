/*
 * Wraps one OpenAL source that the caller holds. Property getters and setters pass straight to the
 * source, and each records alGetError into lastError. Mute is kept on this object: while muted,
 * gain() reports `_preMuteGain` and setGain only stores into it, and unmuting writes the stored
 * gain back. Transport calls clear any pending error first, so their result reflects only that
 * call. With no engine (after `_engineWillDie`), setSoundId does nothing and durationInSeconds
 * returns -1.
 */
#include "audio/openal/CDSoundSource.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/openal/CDSoundEngine.h"
#include "audio/platform/NotificationCenter.h"

namespace KilnAudio {

void CDSoundSource::init(unsigned int sourceId, int sourceIndex, CDSoundEngine* engine) {
    _sourceId = sourceId;
    _sourceIndex = sourceIndex;
    _engine = engine;
    _enabled = true;
    _mute = false;
    // `_mute` is cleared on the line above, so gain() reads the source's real gain here instead of
    // returning the stale stored value.
    _preMuteGain = gain();
}

CDSoundSource::~CDSoundSource() {
    if (_engine) {
        // Hands the source back to the engine so its group searches may pick it again; skipped
        // once the engine has gone.
        _engine->_soundSourcePreRelease(this);
    }
}

int CDSoundSource::recordError() {
    _lastError = alGetError();
    return _lastError;
}

float CDSoundSource::pitch() {
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    recordError();
    return value;
}

void CDSoundSource::setPitch(float pitch) {
    alSourcef(_sourceId, AL_PITCH, pitch);
    recordError();
}

float CDSoundSource::gain() {
    if (_mute) {
        return _preMuteGain;
    }
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    recordError();
    return value;
}

void CDSoundSource::setGain(float gain) {
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    alSourcef(_sourceId, AL_GAIN, gain);
    recordError();
}

float CDSoundSource::pan() {
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    recordError();
    // Only x is reported; setPan writes y and z as 0, which overwrites any other position the
    // source had.
    return x;
}

void CDSoundSource::setPan(float pan) {
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    recordError();
}

bool CDSoundSource::looping() {
    ALint value = 0;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    recordError();
    return value != 0;
}

void CDSoundSource::setLooping(bool looping) {
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    recordError();
}

bool CDSoundSource::isPlaying() {
    ALint state = 0;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    recordError();
    return state == AL_PLAYING;
}

bool CDSoundSource::play() {
    if (!_enabled) {
        return false;
    }
    // Clears any stale error so that recordError sees only alSourcePlay's own result.
    alGetError();
    alSourcePlay(_sourceId);
    if (recordError() != AL_NO_ERROR) {
        // A failed play posts kCDN_BadAlContext only when no context is current; the play returns
        // false either way.
        if (!alcGetCurrentContext()) {
            platform::NotificationCenter::defaultCenter()->postNotification(kCDN_BadAlContext);
        }
        return false;
    }
    return true;
}

bool CDSoundSource::pause() {
    alGetError();
    alSourcePause(_sourceId);
    return recordError() == AL_NO_ERROR;
}

bool CDSoundSource::stop() {
    alGetError();
    alSourceStop(_sourceId);
    return recordError() == AL_NO_ERROR;
}

bool CDSoundSource::rewind() {
    alGetError();
    alSourceRewind(_sourceId);
    return recordError() == AL_NO_ERROR;
}

void CDSoundSource::setSoundId(int soundId) {
    if (_engine) {
        // The attach result is not passed on; soundId() changes only through `_setSoundIdValue`.
        _engine->_soundSourceAttachToBuffer(this, soundId);
    }
}

float CDSoundSource::durationInSeconds() { return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f; }

void CDSoundSource::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    if (mute) {
        // The gain is captured before `_mute` is set, because gain() returns `_preMuteGain` once
        // muted. setGain(0) still reaches the source at this point because the object is not yet
        // muted.
        _preMuteGain = gain();
        setGain(0.0f);
        _mute = true;
    } else {
        // `_mute` is cleared first so that setGain writes to the source instead of only storing
        // the value.
        _mute = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    if (!enabled) {
        // Disabling stops the source, and play() refuses while disabled; enabling again does not
        // restart anything.
        stop();
    }
}

} // namespace KilnAudio
