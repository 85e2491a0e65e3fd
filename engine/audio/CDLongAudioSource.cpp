/*
 * Wraps one file player per loaded file and keeps volume, mute, loop count and play flags on the
 * channel, so they carry over to each new player. load either reuses the current player for the
 * same file, or releases it and builds a new one, then reapplies volume and loops. The transport
 * calls set the flags and pass the call on to the player when one exists. Player callbacks go to
 * the channel's delegate, and the end of an interruption restarts the player unless it is
 * background music the manager will not play.
 */
#include "audio/CDLongAudioSource.h"

#include "audio/CDAudioManager.h"
#include "audio/CDUtilities.h"
#include "core/Log.h"

namespace KilnAudio {

CDLongAudioSource::~CDLongAudioSource() { releasePlayer(); }

void CDLongAudioSource::releasePlayer() {
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setDelegate(nullptr);
        _audioSourcePlayer->release();
        _audioSourcePlayer = nullptr;
    }
}

void CDLongAudioSource::load(const std::string& filePath) { load(filePath, true); }

void CDLongAudioSource::load(const std::string& filePath, bool restartSameFile) {
    // A file whose player could not be made counts as a new file each time.
    if (_state == kCDLongAudioLoaded && filePath == _audioSourceFilePath && _audioSourcePlayer) {
        if (restartSameFile) {
            // Pausing and then rewinding plays the file again when the channel is enabled; the
            // other branch leaves it stopped at zero.
            pause();
            rewind();
        } else {
            stop();
            _audioSourcePlayer->setCurrentTime(0.0);
        }
    } else {
        // After a failed load the state is still loaded with no player, so releasePlayer's null
        // check covers that case.
        if (_state == kCDLongAudioLoaded) {
            releasePlayer();
        }
        _audioSourceFilePath = filePath;
        std::string path = CDUtilities::fullPathFromRelativePath(filePath);
        long error = 0;
        _audioSourcePlayer = platform::FileAudioPlayer::createWithContentsOfFile(path, &error);
        if (_audioSourcePlayer) {
            _audioSourcePlayer->prepareToPlay();
            _audioSourcePlayer->setDelegate(this);
            if (_delegate) {
                _delegate->cdAudioSourceFileDidChange(this);
            }
        } else {
            kiln::log("CDLongAudioSource: cannot open %s (error %ld)", filePath.c_str(), error);
        }
    }
    if (_audioSourcePlayer) {
        // A muted channel stays silent whatever it loads.
        _audioSourcePlayer->setVolume(_mute ? 0.0f : _volume);
        _audioSourcePlayer->setNumberOfLoops(_numberOfLoops);
    }
    // Set even when no player could be made; isPlaying still reports false because of its player
    // check.
    _state = kCDLongAudioLoaded;
}

void CDLongAudioSource::play() {
    if (!_enabled) {
        return;
    }
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->play();
    }
}

void CDLongAudioSource::stop() {
    _paused = false;
    _stopped = true;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->stop();
    }
}

void CDLongAudioSource::pause() {
    _paused = true;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->pause();
    }
}

void CDLongAudioSource::resume() {
    // A stop sets _stopped, and only play or rewind clear it.
    if (_stopped) {
        return;
    }
    _paused = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->play();
    }
}

void CDLongAudioSource::rewind() {
    _paused = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setCurrentTime(0.0);
        if (_enabled) {
            _audioSourcePlayer->play();
        }
    }
    _stopped = false;
}

bool CDLongAudioSource::isPlaying() const {
    return _state != kCDLongAudioUnloaded && _audioSourcePlayer && _audioSourcePlayer->isPlaying();
}

void CDLongAudioSource::setVolume(float volume) {
    _volume = volume;
    // While muted, only the stored volume changes; setMute(false) applies it later.
    if (_state == kCDLongAudioLoaded && !_mute && _audioSourcePlayer) {
        _audioSourcePlayer->setVolume(volume);
    }
}

void CDLongAudioSource::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setVolume(mute ? 0.0f : _volume);
    }
    _mute = mute;
}

void CDLongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    // Pause, then rewind: rewind already sees _enabled as false, so it seeks to zero without
    // playing.
    if (!enabled) {
        pause();
        rewind();
    }
}

void CDLongAudioSource::setNumberOfLoops(long numberOfLoops) {
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setNumberOfLoops(numberOfLoops);
    }
    _numberOfLoops = numberOfLoops;
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(platform::FileAudioPlayer*, bool) {
    if (_delegate) {
        _delegate->cdAudioSourceDidFinishPlaying(this);
    }
}

void CDLongAudioSource::audioPlayerBeginInterruption(platform::FileAudioPlayer*) {}

void CDLongAudioSource::audioPlayerEndInterruption(platform::FileAudioPlayer* player) {
    // Background music restarts only when a manager exists and its mode lets music play; other
    // channels always restart.
    if (_backgroundMusic) {
        CDAudioManager* manager = CDAudioManager::peekSharedManager();
        if (!manager || !manager->willPlayBackgroundMusic()) {
            return;
        }
    }
    if (player) {
        player->play();
    }
}

} // namespace KilnAudio
