/*
 * Declares the bridge between a VideoPlayer widget and its native movie player: the wrapper owns
 * the player and holds only a plain pointer back to the widget.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/NativeMoviePlayer.h"

namespace kiln::experimental::ui {

class VideoPlayer;

// Drives the native movie player of a video player widget and turns the
// platform's notifications into the widget's play events.
class UIVideoViewWrapperIos {
public:
    explicit UIVideoViewWrapperIos(VideoPlayer* owner);
    ~UIVideoViewWrapperIos();

    void setFrame(int left, int top, int width, int height);
    // Replaces any current player with one for the new source.
    void setURL(int videoSource, const std::string& videoUrl);
    void play();
    void pause();
    void resume();
    void stop();
    void seekTo(float sec);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;
    void setVisible(bool visible);
    void setKeepRatioEnabled(bool enabled);
    void videoFinished();
    void playStateChange();
    static std::string fullPathFromRelativePath(const std::string& relPath);

    NativeMoviePlayer* getMoviePlayer() const { return _moviePlayer.get(); }
    // The owner calls this before deleting the wrapper, so no late notice reaches it.
    void clearOwner() { _videoPlayer = nullptr; }

private:
    void dropMoviePlayer();

    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    // Not owned by the wrapper; it is null once cleared, and each event path checks it.
    VideoPlayer* _videoPlayer;
    std::unique_ptr<NativeMoviePlayer> _moviePlayer;
};

} // namespace kiln::experimental::ui
