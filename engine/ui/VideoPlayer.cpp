#include "ui/VideoPlayer.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "platform/NativeView.h"
#include "ui/UIVideoViewWrapperIos.h"

namespace kiln::experimental::ui {

VideoPlayer::VideoPlayer() : _videoView(new UIVideoViewWrapperIos(this)) {}

VideoPlayer::~VideoPlayer() {
    _videoView->clearOwner();
    delete _videoView;
}

VideoPlayer* VideoPlayer::create() {
    return createAutoreleased(new (std::nothrow) VideoPlayer(), [&](VideoPlayer* player) { return player->init(); });
}

void VideoPlayer::setFileName(const std::string& fileName) {
    _videoURL = fileName;
    _videoSource = Source::FILENAME;
    _videoView->setURL(static_cast<int>(_videoSource), _videoURL);
}

void VideoPlayer::setURL(const std::string& videoUrl) {
    _videoURL = videoUrl;
    _videoSource = Source::URL;
    _videoView->setURL(static_cast<int>(_videoSource), _videoURL);
}

void VideoPlayer::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t flags) {
    if (!(flags & FLAGS_TRANSFORM_DIRTY)) {
        return;
    }
    NativeViewHost* glView = NativeViewLayer::getInstance()->getGLView();
    if (!glView) {
        return;
    }
    NativeViewHost* platform = NativeViewLayer::getInstance()->getSurface();
    float f = platform ? platform->getSurfaceContentScaleFactor() : 1.0f;
    Size frameSize = glView->getFrameSize();
    Size winSize = glView->getWinSize();
    Vec2 leftBottom = convertToWorldSpace(Vec2::ZERO);
    Vec2 rightTop = convertToWorldSpace(Vec2(_contentSize.width, _contentSize.height));
    float sx = glView->getScaleX();
    float sy = glView->getScaleY();
    int left = static_cast<int>((frameSize.width / 2 + (leftBottom.x - winSize.width / 2) * sx) / f);
    int top = static_cast<int>((frameSize.height / 2 - (rightTop.y - winSize.height / 2) * sy) / f);
    int width = static_cast<int>((rightTop.x - leftBottom.x) * sx / f);
    int height = static_cast<int>((rightTop.y - leftBottom.y) * sy / f);
    _videoView->setFrame(left, top, width, height);
}

bool VideoPlayer::isFullScreenEnabled() const { return _videoView->isFullScreenEnabled(); }

void VideoPlayer::setFullScreenEnabled(bool enabled) { _videoView->setFullScreenEnabled(enabled); }

void VideoPlayer::setKeepAspectRatioEnabled(bool enable) {
    if (_keepAspectRatioEnabled != enable) {
        _keepAspectRatioEnabled = enable;
        _videoView->setKeepRatioEnabled(enable);
    }
}

void VideoPlayer::play() {
    if (!_videoURL.empty()) {
        _videoView->play();
    }
}

void VideoPlayer::pause() {
    if (_inLifecycle) {
        // Leaving the scene: remember whether the video was running.
        _resumeOnEnter = _isPlaying;
    }
    if (!_videoURL.empty()) {
        _videoView->pause();
    }
}

void VideoPlayer::resume() {
    if (_inLifecycle && !_resumeOnEnter) {
        return;  // paused by the user (or never played): stays paused
    }
    _resumeOnEnter = false;
    if (!_videoURL.empty()) {
        _videoView->resume();
    }
}

void VideoPlayer::onEnter() {
    _inLifecycle = true;
    Widget::onEnter();
    _inLifecycle = false;
}

void VideoPlayer::onExit() {
    _inLifecycle = true;
    Widget::onExit();
    _inLifecycle = false;
}

void VideoPlayer::stop() {
    if (!_videoURL.empty()) {
        _videoView->stop();
    }
}

void VideoPlayer::seekTo(float sec) {
    if (!_videoURL.empty()) {
        _videoView->seekTo(sec);
    }
}

void VideoPlayer::setVisible(bool visible) {
    Widget::setVisible(visible);
    if (!_videoURL.empty()) {
        _videoView->setVisible(visible);
    }
}

void VideoPlayer::addEventListener(const ccVideoPlayerCallback& callback) { _eventCallback = callback; }

void VideoPlayer::onPlayEvent(int event) {
    _isPlaying = event == static_cast<int>(EventType::PLAYING);
    if (_eventCallback) {
        retain();  // the listener may release the widget
        _eventCallback(this, static_cast<EventType>(event));
        release();
    }
}

kiln::ui::Widget* VideoPlayer::createCloneInstance() { return VideoPlayer::create(); }

void VideoPlayer::copySpecialProperties(kiln::ui::Widget* widget) {
    auto* model = dynamic_cast<VideoPlayer*>(widget);
    if (!model) {
        return;
    }
    _isPlaying = model->_isPlaying;
    _fullScreenEnabled = model->_fullScreenEnabled;
    _fullScreenDirty = model->_fullScreenDirty;
    _videoURL = model->_videoURL;
    _keepAspectRatioEnabled = model->_keepAspectRatioEnabled;
    _videoSource = model->_videoSource;
    _videoPlayerIndex = model->_videoPlayerIndex;
    _eventCallback = model->_eventCallback;
    if (!_videoURL.empty()) {
        _videoView->setURL(static_cast<int>(_videoSource), _videoURL);
    }
    _videoView->setKeepRatioEnabled(_keepAspectRatioEnabled);
}

} // namespace kiln::experimental::ui
