#include "platform/NativeMoviePlayer.h"

namespace kiln {

std::unique_ptr<NativeMoviePlayer> NativeMoviePlayer::create(const std::string& url, SourceType type) {
    if (NativeViewLayer::getInstance()->isRefusingViews()) {
        return nullptr;
    }
    return std::unique_ptr<NativeMoviePlayer>(new NativeMoviePlayer(url, type));
}

void NativeMoviePlayer::changeState(PlaybackState state) {
    _state = state;
    if (onPlaybackStateDidChange) {
        onPlaybackStateDidChange();
    }
}

void NativeMoviePlayer::reachEnd() {
    if (onPlaybackDidFinish) {
        onPlaybackDidFinish();
    }
    _state = PlaybackState::STOPPED;
}

} // namespace kiln
