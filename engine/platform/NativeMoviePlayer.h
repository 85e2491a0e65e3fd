#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/MoviePlayback.h"
#include "platform/NativeView.h"

namespace kiln {

// A native movie view that plays a local file or a network stream. It keeps
// the state the engine sets and reports state changes to its observers as the
// platform's notifications would. What it shows and plays comes from the
// playback its owner attaches (none: it plays nothing, as a stand-in); tests
// also drive what the platform does by itself (the end of a video, an
// interruption) through the hooks below.
class NativeMoviePlayer : public NativeView {
public:
    // The platform's playback states and source types, with their values.
    enum class PlaybackState { STOPPED = 0, PLAYING = 1, PAUSED = 2, INTERRUPTED = 3, SEEKING_FORWARD = 4,
                               SEEKING_BACKWARD = 5 };
    enum class SourceType { UNKNOWN = 0, FILE = 1, STREAMING = 2 };

    // Null while the layer refuses views.
    static std::unique_ptr<NativeMoviePlayer> create(const std::string& url, SourceType type);

    const std::string& getContentURL() const { return _url; }
    SourceType getSourceType() const { return _sourceType; }
    PlaybackState getPlaybackState() const { return _state; }
    int getControlStyle() const { return _controlStyle; }
    void setControlStyle(int style) { _controlStyle = style; }
    int getScalingMode() const { return _scalingMode; }
    void setScalingMode(int mode) { _scalingMode = mode; }
    bool allowsAirPlay() const { return _airPlay; }
    void setAllowsAirPlay(bool allow) { _airPlay = allow; }
    bool isUserInteractionEnabled() const { return _userInteraction; }
    void setUserInteractionEnabled(bool enabled) { _userInteraction = enabled; }
    bool hasClearBackground() const { return _clearBackground; }
    void setClearBackground(bool clear) { _clearBackground = clear; }
    bool isFullscreen() const { return _fullscreen; }
    void setFullscreen(bool fullscreen, bool animated) { _fullscreen = fullscreen; }
    double getCurrentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);

    void play();
    void pause();
    void stop();

    // Attaches what decodes and plays the content and opens the content URL
    // with it (a file URL as its path). Its reports become the platform's
    // notifications: its end is the end of the video, and a source it cannot
    // play leaves the player stopped, with a log line.
    void setPlayback(std::unique_ptr<MoviePlayback> playback);
    MoviePlayback* getPlayback() const { return _playback.get(); }

    // Notification observers for this player (null: not observed).
    std::function<void()> onPlaybackDidFinish;
    std::function<void()> onPlaybackStateDidChange;

    // --- what the platform does by itself ---
    // The video reaches its end: the finished notification, then the player
    // rests stopped (without a state notification).
    void reachEnd();
    // Any state the platform reports (an interruption, seeking, ...).
    void platformStateChange(PlaybackState state) { changeState(state); }

private:
    NativeMoviePlayer(const std::string& url, SourceType type) : _url(url), _sourceType(type) {}
    void changeState(PlaybackState state);
    void playbackFailed(const std::string& reason);

    std::string _url;
    SourceType _sourceType;
    PlaybackState _state = PlaybackState::STOPPED;
    int _controlStyle = 0;
    int _scalingMode = 1;
    bool _airPlay = true;
    bool _userInteraction = false;
    bool _clearBackground = false;
    bool _fullscreen = false;
    double _time = 0;
    std::unique_ptr<MoviePlayback> _playback;
    std::shared_ptr<char> _alive = std::make_shared<char>();
};

} // namespace kiln
