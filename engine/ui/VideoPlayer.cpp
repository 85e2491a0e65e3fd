/*
 * Plays video inside a widget. The player owns a UIVideoViewWrapperIos, forwards commands to it
 * only once a source is set, and receives its play events in onPlayEvent. Each visit while visible
 * pulls the latest decoded picture into a texture shown by a protected sprite, scaled over the
 * content area or, in full screen, the whole window. draw maps the widget's bounds to the native
 * frame when its transform changes. A resume that arrives during onEnter is held back and replayed
 * once entering ends.
 */
#include "ui/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "platform/NativeView.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "ui/UIVideoViewWrapperIos.h"

namespace kiln::experimental::ui {

VideoPlayer::VideoPlayer() : _videoView(new UIVideoViewWrapperIos(this)) {}

VideoPlayer::~VideoPlayer() {
    // The owner link is cut first, so no event reaches this player while the wrapper is torn down.
    _videoView->clearOwner();
    delete _videoView;
    // The texture is held by this player from its creation and released here.
    if (_pictureTexture) {
        _pictureTexture->release();
    }
}

void VideoPlayer::initRenderer() {
    _pictureRenderer = Sprite::create();
    if (_pictureRenderer) {
        _pictureRenderer->setVisible(false);  // until the first picture
        addProtectedChild(_pictureRenderer, -1, -1);
    }
}

void VideoPlayer::onProtectedChildRemoved(Node* child) {
    Widget::onProtectedChildRemoved(child);
    // The picture a script took out is let go: a hidden one takes its place
    // and shows the current picture from the next frame on.
    if (child != _pictureRenderer) {
        return;
    }
    // The qualified call makes this class's renderer even in a subclass. The new sprite gets the
    // kept texture but stays hidden until refreshPicture runs.
    VideoPlayer::initRenderer();
    if (_pictureRenderer && _pictureTexture) {
        _pictureRenderer->setTexture(_pictureTexture);
        _pictureRenderer->setTextureRect(Rect(0, 0, static_cast<float>(_pictureTexture->getPixelsWide()),
                                              static_cast<float>(_pictureTexture->getPixelsHigh())));
    }
}

void VideoPlayer::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_visible) {
        refreshPicture();
    }
    Widget::visit(renderer, parentTransform, parentFlags);
}

void VideoPlayer::refreshPicture() {
    NativeMoviePlayer* movie = _videoView->getMoviePlayer();
    MoviePlayback* playback = movie ? movie->getPlayback() : nullptr;
    if (!_pictureRenderer || !playback) {
        if (_pictureRenderer) {
            _pictureRenderer->setVisible(false);
        }
        return;
    }
    // A new picture of the same size updates the texture in place, and any other size builds a new
    // texture. The old texture is released only once the new one initialises, so a failure keeps
    // the previous picture.
    if (playback->takePicture(&_picture)) {
        const int w = _picture.width;
        const int h = _picture.height;
        const ssize_t bytes = static_cast<ssize_t>(_picture.rgba.size());
        bool sameSize = _pictureTexture && _pictureTexture->getPixelsWide() == w && _pictureTexture->getPixelsHigh() == h;
        if (sameSize) {
            _pictureTexture->updateWithData(_picture.rgba.data(), 0, 0, w, h);
        } else {
            auto* texture = new (std::nothrow) Texture2D();
            if (texture && texture->initWithData(_picture.rgba.data(), bytes, Texture2D::PixelFormat::RGBA8888, w, h,
                                                 Size(static_cast<float>(w), static_cast<float>(h)))) {
                if (_pictureTexture) {
                    _pictureTexture->release();
                }
                _pictureTexture = texture;
                _pictureRenderer->setTexture(_pictureTexture);
                _pictureRenderer->setTextureRect(Rect(0, 0, static_cast<float>(w), static_cast<float>(h)));
            } else if (texture) {
                texture->release();
            }
        }
    }
    // Nothing is shown until some texture exists.
    if (!_pictureTexture) {
        _pictureRenderer->setVisible(false);
        return;
    }
    // The area to fill, in the widget's own space.
    Rect area(0, 0, _contentSize.width, _contentSize.height);
    // In full screen the area is the window converted into the widget's space; min and abs keep it
    // valid when the transform flips an axis.
    if (movie->isFullscreen()) {
        NativeViewHost* glView = NativeViewLayer::getInstance()->getGLView();
        if (glView) {
            Size win = glView->getWinSize();
            Vec2 a = convertToNodeSpace(Vec2::ZERO);
            Vec2 b = convertToNodeSpace(Vec2(win.width, win.height));
            area = Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
        }
    }
    const Size picture = _pictureTexture->getContentSize();
    // A zero-sized picture would divide by zero below, so it is hidden instead.
    if (picture.width <= 0 || picture.height <= 0) {
        _pictureRenderer->setVisible(false);
        return;
    }
    // For example, an area of 200x100 and a picture of 400x400 give 0.5 and 0.25. Keeping the
    // ratio makes both 0.25, a 100x100 picture centred at (100, 50).
    float sx = area.size.width / picture.width;
    float sy = area.size.height / picture.height;
    if (_keepAspectRatioEnabled) {
        sx = sy = std::min(sx, sy);
    }
    _pictureRenderer->setScaleX(sx);
    _pictureRenderer->setScaleY(sy);
    _pictureRenderer->setPosition(Vec2(area.getMidX(), area.getMidY()));
    // The picture shows only while the native player is not hidden.
    _pictureRenderer->setVisible(!movie->isHidden());
}

VideoPlayer* VideoPlayer::create() {
    return createAutoreleased(new (std::nothrow) VideoPlayer(), [&](VideoPlayer* player) { return player->init(); });
}

// Each call rebuilds the native player for the new source.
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
    // The native frame is recomputed only when the transform has changed.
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
    // Maps world coordinates to native points, with y measured from the top. For example, window
    // 640x360, frame 1280x720, scale 2, factor 2 and corners (100,60) and (300,160) give left 100,
    // top 200, width 200 and height 100.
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
    // Commands that arrive before any source is set are dropped.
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
    if (_inLifecycle) {
        // Entering the scene: a video that was running resumes once the
        // widget has fully entered, so that a listener hearing it finds the
        // widget in a settled state (it may remove it again).
        _resumePending = _resumeOnEnter;
        return;
    }
    // A direct resume clears the remembered state, so a later enter does not resume again.
    _resumeOnEnter = false;
    if (!_videoURL.empty()) {
        _videoView->resume();
    }
}

void VideoPlayer::onEnter() {
    _inLifecycle = true;
    _resumePending = false;
    Widget::onEnter();
    // The flag is cleared before the replay, so resume takes its direct path.
    _inLifecycle = false;
    if (_resumePending) {
        _resumePending = false;
        resume();
    }
}

void VideoPlayer::onExit() {
    if (_exiting) {
        return;  // a listener removed the widget from inside its own exit
    }
    _exiting = true;
    _inLifecycle = true;
    Widget::onExit();
    _inLifecycle = false;
    _exiting = false;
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
    // Any event other than PLAYING counts as not playing.
    _isPlaying = event == static_cast<int>(EventType::PLAYING);
    if (_eventCallback) {
        // The listener may remove the widget. It stays alive until the frame
        // ends rather than only through the call: the state change that sent
        // the event (and the node's enter or exit around it) goes on using it.
        retain();
        // A copy is called so that a listener replacing the callback does not destroy the function
        // while it runs.
        ccVideoPlayerCallback callback = _eventCallback;
        callback(this, static_cast<EventType>(event));
        autorelease();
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
    // The clone builds its own native player for the copied source, and the ratio setting is
    // applied even without one.
    if (!_videoURL.empty()) {
        _videoView->setURL(static_cast<int>(_videoSource), _videoURL);
    }
    _videoView->setKeepRatioEnabled(_keepAspectRatioEnabled);
}

} // namespace kiln::experimental::ui
