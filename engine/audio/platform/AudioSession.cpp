/*
 * Implements the shared session as a singleton created on first use and never freed. setCategory
 * and setActive go through hooks that can refuse them. The route falls back to the default OpenAL
 * device's name. Players register through addPlayer. An interruption pauses the registered players
 * that are playing and remembers them; at its end the delegate is told first, then those players'
 * delegates.
 */
#include "audio/platform/AudioSession.h"

#include <algorithm>

#include <AL/alc.h>

#include "audio/platform/FileAudioPlayer.h"

namespace KilnAudio::platform {

const char* const AudioSession::CategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const AudioSession::CategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const AudioSession::CategoryPlayback = "AVAudioSessionCategoryPlayback";
const char* const AudioSession::CategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

namespace {
// A function-local static holds the pointer, which lets resetSharedInstance reach the same object.
AudioSession*& sharedSession() {
    static AudioSession* s_session = nullptr;
    return s_session;
}
} // namespace

AudioSession* AudioSession::sharedInstance() {
    AudioSession*& session = sharedSession();
    if (!session) {
        session = new AudioSession();
    }
    return session;
}

void AudioSession::resetSharedInstance() {
    AudioSession* session = sharedInstance();
    // The players are copied out before the whole object is overwritten with a default one, which
    // clears the delegate, the hooks and the interrupted list.
    std::vector<FileAudioPlayer*> players = session->_players;
    *session = AudioSession();
    session->_players = players;  // live players stay registered
}

bool AudioSession::setCategory(const std::string& category) {
    if (_categoryRefused) {
        return false;
    }
    _category = category;
    return true;
}

bool AudioSession::setActive(bool active) {
    if (active) {
        // Every activation attempt is counted, including refused ones; deactivations are not
        // counted.
        ++_activationAttempts;
        // Example: after refuseActivations(2), the first two setActive(true) calls return false
        // and leave `_active` unchanged, and the third succeeds.
        if (_refusedActivations > 0) {
            --_refusedActivations;
            return false;
        }
    }
    _active = active;
    return true;
}

std::string AudioSession::audioRoute() const {
    if (_routeSet) {
        return _route;
    }
    // A null device with the default-device specifier asks for the default output's name; a null
    // result becomes an empty string.
    const ALCchar* name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    return name ? name : "";
}

void AudioSession::setAudioRoute(const std::string& route) {
    _routeSet = true;
    _route = route;
}

void AudioSession::beginInterruption() {
    // A nested begin is ignored so that it cannot clear the list of players paused by the first.
    if (_interrupted) {
        return;
    }
    _interrupted = true;
    _interruptedPlayers.clear();
    // Iterates over a copy, so a delegate callback that removes a player cannot invalidate the
    // loop.
    for (FileAudioPlayer* player : std::vector<FileAudioPlayer*>(_players)) {
        if (player->isPlaying()) {
            player->pause();
            _interruptedPlayers.push_back(player);
            if (player->delegate()) {
                player->delegate()->audioPlayerBeginInterruption(player);
            }
        }
    }
    if (_delegate) {
        _delegate->beginInterruption();
    }
}

void AudioSession::endInterruption() {
    if (!_interrupted) {
        return;
    }
    _interrupted = false;
    if (_delegate) {
        _delegate->endInterruption();
    }
    std::vector<FileAudioPlayer*> interrupted;
    // The swap empties the list before any callback runs. Players are not resumed here; their
    // delegates decide whether to play.
    interrupted.swap(_interruptedPlayers);
    for (FileAudioPlayer* player : interrupted) {
        // A player released during the interruption has left `_players`.
        if (std::find(_players.begin(), _players.end(), player) != _players.end() && player->delegate()) {
            player->delegate()->audioPlayerEndInterruption(player);
        }
    }
}

void AudioSession::addPlayer(FileAudioPlayer* player) { _players.push_back(player); }

void AudioSession::removePlayer(FileAudioPlayer* player) {
    // Erases the player from both lists, so a destroyed player is never called when an
    // interruption ends.
    _players.erase(std::remove(_players.begin(), _players.end(), player), _players.end());
    _interruptedPlayers.erase(std::remove(_interruptedPlayers.begin(), _interruptedPlayers.end(), player),
                              _interruptedPlayers.end());
}

} // namespace KilnAudio::platform
