/*
 * Wraps one native movie player for a VideoPlayer widget. setURL discards any previous player and
 * builds a new one: it applies the stored scaling mode, attaches the player to the view layer and
 * routes its notices to videoFinished and playStateChange, which turn them into the widget's play
 * events. setFrame stores the frame so that play can apply it to a player made later. Every other
 * command does nothing while no player exists.
 */
#include "ui/UIVideoViewWrapperIos.h"

#include "audio/movie/MovieDecoder.h"
#include "platform/FileUtils.h"
#include "ui/VideoPlayer.h"

namespace kiln::experimental::ui {

namespace {
constexpr int kScalingAspectFit = 1;
constexpr int kScalingFill = 3;
constexpr int kControlStyleEmbedded = 1;
}

UIVideoViewWrapperIos::UIVideoViewWrapperIos(VideoPlayer* owner) : _videoPlayer(owner) {}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos() {
    dropMoviePlayer();
    _videoPlayer = nullptr;
}

void UIVideoViewWrapperIos::dropMoviePlayer() {
    if (_moviePlayer) {
        // Notices are cut before stop, so neither the stop nor any later notice calls back into
        // this wrapper.
        _moviePlayer->onPlaybackDidFinish = nullptr;
        _moviePlayer->onPlaybackStateDidChange = nullptr;
        _moviePlayer->stop();
        _moviePlayer->removeFromSuperview();
        _moviePlayer.reset();
    }
}

void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height) {
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    if (_moviePlayer) {
        _moviePlayer->setFrame(Rect(left, top, width, height));
    }
}

void UIVideoViewWrapperIos::setURL(int videoSource, const std::string& videoUrl) {
    dropMoviePlayer();
    if (videoSource == 1) {
        _moviePlayer = NativeMoviePlayer::create(videoUrl, NativeMoviePlayer::SourceType::STREAMING);
    } else {
        _moviePlayer =
            NativeMoviePlayer::create("file://" + fullPathFromRelativePath(videoUrl), NativeMoviePlayer::SourceType::FILE);
    }
    // A failed creation leaves no player, and every other command then does nothing.
    if (!_moviePlayer) {
        return;
    }
    _moviePlayer->setAllowsAirPlay(false);
    _moviePlayer->setControlStyle(kControlStyleEmbedded);
    _moviePlayer->setUserInteractionEnabled(true);
    _moviePlayer->setClearBackground(true);
    // The ratio setting stored earlier applies to the new player: aspect fit when the ratio is
    // kept, fill otherwise.
    _moviePlayer->setScalingMode(_keepRatioEnabled ? kScalingAspectFit : kScalingFill);
    NativeViewLayer::getInstance()->addSubview(_moviePlayer.get());
    _moviePlayer->onPlaybackDidFinish = [this]() { videoFinished(); };
    _moviePlayer->onPlaybackStateDidChange = [this]() { playStateChange(); };
    // FFmpeg's libraries decode and play the content on a worker of their own.
    _moviePlayer->setPlayback(std::make_unique<MovieDecoder>());
}

void UIVideoViewWrapperIos::videoFinished() {
    // A finish notice that arrives while the player reports STOPPED is not passed on as COMPLETED.
    if (_videoPlayer && _moviePlayer &&
        _moviePlayer->getPlaybackState() != NativeMoviePlayer::PlaybackState::STOPPED) {
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::COMPLETED));
    }
}

void UIVideoViewWrapperIos::playStateChange() {
    if (!_videoPlayer || !_moviePlayer) {
        return;
    }
    // Only the paused, stopped and playing states become events; all other states are ignored.
    switch (_moviePlayer->getPlaybackState()) {
    case NativeMoviePlayer::PlaybackState::PAUSED:
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PAUSED));
        break;
    case NativeMoviePlayer::PlaybackState::STOPPED:
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::STOPPED));
        break;
    case NativeMoviePlayer::PlaybackState::PLAYING:
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PLAYING));
        break;
    default:
        break;
    }
}

void UIVideoViewWrapperIos::seekTo(float sec) {
    if (_moviePlayer) {
        _moviePlayer->setCurrentPlaybackTime(sec);
    }
}

void UIVideoViewWrapperIos::setVisible(bool visible) {
    if (_moviePlayer) {
        _moviePlayer->setHidden(!visible);
    }
}

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled) {
    _keepRatioEnabled = enabled;
    if (_moviePlayer) {
        _moviePlayer->setScalingMode(enabled ? kScalingAspectFit : kScalingFill);
    }
}

void UIVideoViewWrapperIos::play() {
    if (_moviePlayer) {
        // The stored frame is reapplied because a player made after the last setFrame has not
        // received it.
        _moviePlayer->setFrame(Rect(_left, _top, _width, _height));
        _moviePlayer->play();
    }
}

void UIVideoViewWrapperIos::pause() {
    if (_moviePlayer) {
        _moviePlayer->pause();
    }
}

void UIVideoViewWrapperIos::resume() {
    // Only a paused player is restarted, so resume does not start a stopped or never-played video.
    if (_moviePlayer && _moviePlayer->getPlaybackState() == NativeMoviePlayer::PlaybackState::PAUSED) {
        _moviePlayer->play();
    }
}

void UIVideoViewWrapperIos::stop() {
    if (_moviePlayer) {
        _moviePlayer->stop();
    }
}

void UIVideoViewWrapperIos::setFullScreenEnabled(bool enabled) {
    if (_moviePlayer) {
        _moviePlayer->setFullscreen(enabled, true);
    }
}

bool UIVideoViewWrapperIos::isFullScreenEnabled() const {
    // Returns false while no player exists.
    return _moviePlayer && _moviePlayer->isFullscreen();
}

std::string UIVideoViewWrapperIos::fullPathFromRelativePath(const std::string& relPath) {
    return FileUtils::getInstance()->fullPathForFilename(relPath);
}

} // namespace kiln::experimental::ui
