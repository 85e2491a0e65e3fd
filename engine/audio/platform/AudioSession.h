#pragma once

#include <string>
#include <vector>

namespace KilnAudio::platform {

class FileAudioPlayer;

// Receives the session's interruption messages (another application or a
// call takes the audio and gives it back).
class AudioSessionDelegate {
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

// The platform's shared audio session, as the audio classes use it: a category,
// an active flag, two read-only properties (whether other audio is playing and
// the audio route) and interruption messages. Nothing here owns a device; the
// hooks below let tests (and a desktop shell) play the parts of the system:
// another application playing, refused activations, interruptions.
// Main thread only.
class AudioSession {
public:
    static const char* const CategoryAmbient;
    static const char* const CategorySoloAmbient;
    static const char* const CategoryPlayback;
    static const char* const CategoryPlayAndRecord;

    static AudioSession* sharedInstance();
    // Forgets every hook and state (tests).
    static void resetSharedInstance();

    void setDelegate(AudioSessionDelegate* delegate) { _delegate = delegate; }
    AudioSessionDelegate* delegate() const { return _delegate; }

    // False when refused by the hook; the category is then unchanged.
    bool setCategory(const std::string& category);
    const std::string& category() const { return _category; }
    // False while the hook refuses activations; deactivation always succeeds.
    bool setActive(bool active);
    bool isActive() const { return _active; }
    int activationAttempts() const { return _activationAttempts; }

    // The property 'othr'.
    bool isOtherAudioPlaying() const { return _otherAudioPlaying; }
    // The property 'rout': the output route's name, empty when there is none.
    // Defaults to the default OpenAL output device's name.
    std::string audioRoute() const;

    // Interruptions: players that play are paused and told, then the delegate;
    // at the end the delegate first (it restores the session), then the
    // interrupted players.
    void beginInterruption();
    void endInterruption();
    bool isInterrupted() const { return _interrupted; }

    // --- hooks ---
    void setOtherAudioPlaying(bool playing) { _otherAudioPlaying = playing; }
    void setAudioRoute(const std::string& route);
    // The next `count` activations are refused.
    void refuseActivations(int count) { _refusedActivations = count; }
    void setCategoryRefused(bool refused) { _categoryRefused = refused; }

    // Players announce themselves so that interruptions reach them.
    void addPlayer(FileAudioPlayer* player);
    void removePlayer(FileAudioPlayer* player);

private:
    AudioSession() = default;

    AudioSessionDelegate* _delegate = nullptr;
    std::string _category;
    bool _active = false;
    bool _interrupted = false;
    bool _otherAudioPlaying = false;
    bool _routeSet = false;
    std::string _route;
    int _refusedActivations = 0;
    int _activationAttempts = 0;
    bool _categoryRefused = false;
    std::vector<FileAudioPlayer*> _players;
    std::vector<FileAudioPlayer*> _interruptedPlayers;
};

} // namespace KilnAudio::platform
