#pragma once

#include <functional>
#include <string>

#include "platform/MoviePlayback.h"
#include "ui/Widget.h"

namespace kiln {
class Sprite;
class Texture2D;
}

namespace kiln::experimental::ui {

class UIVideoViewWrapperIos;

// Shows a video from a file or a URL. The native movie view laid over the
// widget's rectangle plays it; the widget draws its pictures in its rectangle
// (the whole window in full screen), stretched to fill it or, when asked,
// kept in their aspect ratio and centred.
class VideoPlayer : public kiln::ui::Widget {
public:
    enum class EventType { PLAYING = 0, PAUSED, STOPPED, COMPLETED };
    enum class Source { FILENAME = 0, URL };
    using ccVideoPlayerCallback = std::function<void(Ref*, EventType)>;

    static VideoPlayer* create();

    virtual void setFileName(const std::string& videoPath);
    virtual const std::string& getFileName() const { return _videoURL; }
    virtual void setURL(const std::string& videoURL);
    virtual const std::string& getURL() const { return _videoURL; }
    virtual void play();
    virtual void stop();
    virtual void seekTo(float sec);
    virtual bool isPlaying() const { return _isPlaying; }
    virtual void setKeepAspectRatioEnabled(bool enable);
    virtual bool isKeepAspectRatioEnabled() const { return _keepAspectRatioEnabled; }
    virtual void setFullScreenEnabled(bool fullscreen);
    virtual bool isFullScreenEnabled() const;
    virtual void addEventListener(const ccVideoPlayerCallback& callback);
    virtual void onPlayEvent(int event);

    // The node's pause and resume: a user's pause sticks when the widget
    // leaves and re-enters the scene; only a video that was playing when the
    // widget left resumes when it comes back.
    void pause() override;
    void resume() override;
    void onEnter() override;
    void onExit() override;
    void setVisible(bool visible) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Widget::draw;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Widget::visit;

    UIVideoViewWrapperIos* getNativeView() const { return _videoView; }

protected:
    VideoPlayer();
    ~VideoPlayer() override;

    void initRenderer() override;
    void onProtectedChildRemoved(Node* child) override;
    // Takes the newest picture from the playback into the texture and lays
    // the picture out over the widget's rectangle or the window.
    void refreshPicture();
    kiln::ui::Widget* createCloneInstance() override;
    void copySpecialProperties(kiln::ui::Widget* model) override;

    bool _isPlaying = false;
    bool _fullScreenDirty = false;
    bool _fullScreenEnabled = false;
    bool _keepAspectRatioEnabled = false;
    std::string _videoURL;
    Source _videoSource = Source::FILENAME;
    int _videoPlayerIndex = -1;
    ccVideoPlayerCallback _eventCallback;
    UIVideoViewWrapperIos* _videoView;
    bool _inLifecycle = false;
    bool _resumeOnEnter = false;
    bool _resumePending = false;
    bool _exiting = false;
    Sprite* _pictureRenderer = nullptr;
    Texture2D* _pictureTexture = nullptr;
    MoviePlayback::Picture _picture;
};

} // namespace kiln::experimental::ui
