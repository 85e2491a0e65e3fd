#include "platform/NativeMoviePlayer.h"

#include "core/Log.h"

namespace kiln {

namespace {
constexpr const char* kFileScheme = "file://";
}

std::unique_ptr<NativeMoviePlayer> NativeMoviePlayer::create(const std::string& url, SourceType type) {
    if (NativeViewLayer::getInstance()->isRefusingViews()) {
        return nullptr;
    }
    return std::unique_ptr<NativeMoviePlayer>(new NativeMoviePlayer(url, type));
}

void NativeMoviePlayer::setPlayback(std::unique_ptr<MoviePlayback> playback) {
    _playback = std::move(playback);
    if (!_playback) {
        return;
    }
    _playback->onFinished = [this] { reachEnd(); };
    _playback->onFailed = [this](const std::string& reason) { playbackFailed(reason); };
    std::string source = _url;
    if (_sourceType == SourceType::FILE && source.compare(0, 7, kFileScheme) == 0) {
        source = source.substr(7);
    }
    _playback->open(source);
}

double NativeMoviePlayer::getCurrentPlaybackTime() const {
    return _playback ? _playback->currentTime() : _time;
}

void NativeMoviePlayer::setCurrentPlaybackTime(double seconds) {
    _time = seconds;
    if (_playback) {
        _playback->seek(seconds);
    }
}

// Each control acts first and reports last: the observer may destroy this
// player, or act on it again, from inside the report.
void NativeMoviePlayer::play() {
    if (_playback) {
        _playback->play();
    }
    changeState(PlaybackState::PLAYING);
}

void NativeMoviePlayer::pause() {
    // One report a pause: an observer that pauses again from inside it (the
    // view leaving the scene) hears nothing more.
    if (_state == PlaybackState::PAUSED) {
        return;
    }
    if (_playback) {
        _playback->pause();
    }
    changeState(PlaybackState::PAUSED);
}

void NativeMoviePlayer::stop() {
    if (_playback) {
        _playback->stop();
    }
    changeState(PlaybackState::STOPPED);
}

void NativeMoviePlayer::changeState(PlaybackState state) {
    _state = state;
    // A copy: the observer may destroy this player, and the function with it.
    std::function<void()> notify = onPlaybackStateDidChange;
    if (notify) {
        notify();
    }
}

void NativeMoviePlayer::playbackFailed(const std::string& reason) {
    log("NativeMoviePlayer: cannot play %s: %s", _url.c_str(), reason.c_str());
    // A source that cannot play is a stopped player; it reports no completion.
    if (_state != PlaybackState::STOPPED) {
        changeState(PlaybackState::STOPPED);
    }
}

void NativeMoviePlayer::reachEnd() {
    // The observer may destroy this player (a listener removes the widget).
    std::weak_ptr<char> alive = _alive;
    std::function<void()> notify = onPlaybackDidFinish;
    if (notify) {
        notify();
    }
    if (!alive.expired()) {
        _state = PlaybackState::STOPPED;
    }
}

} // namespace kiln
