#pragma once

#include <functional>
#include <string>
#include <vector>

#include "audio/CDAudioInterrupt.h"
#include "audio/CDLongAudioSource.h"
#include "audio/platform/AudioSession.h"
#include "core/Ref.h"

namespace KilnAudio {

class CDSoundEngine;

// Audio modes.
constexpr int kCDModeEffectsOnly = 0;
constexpr int kCDModeEffectsAndMusic = 1;
constexpr int kCDModeEffectsAndMusicUnlessOtherAudio = 2;
constexpr int kCDModeMediaPlayback = 3;
constexpr int kCDModePlayAndRecord = 4;

// Resign behaviours.
constexpr int kCDResignDoNothing = 0;
constexpr int kCDResignStopAndResume = 1;
constexpr int kCDResignStop = 2;

// Manager states.
constexpr int kCDManagerUninitialised = 0;
constexpr int kCDManagerInitialising = 1;
constexpr int kCDManagerInitialised = 2;

constexpr int kCDLongAudioChannels = 2;

extern const char* const kCDN_AudioManagerInitialised;

// The process-wide owner of the simple audio engine's set-up: the session
// category by audio mode, the sound engine, two long-audio channels (channel
// 0 is the background music), interruptions and, on request, the
// application's activity. Main thread, except that creation may run on an
// operation queue (`initAsynchronously`).
class CDAudioManager : public kiln::Ref,
                       public CDLongAudioSourceDelegate,
                       public CDAudioInterruptProtocol,
                       public platform::AudioSessionDelegate {
public:
    static void configure(int mode);
    static CDAudioManager* sharedManager();
    // The manager when it exists, without creating it.
    static CDAudioManager* peekSharedManager();
    static void initAsynchronously(int mode);
    static int sharedManagerState();
    // Waits for an asynchronous creation, then destroys the manager.
    static void end();
    // Tests: after `end`, back to uninitialised and unconfigured.
    static void resetSharedManagerState();

    CDAudioManager() = default;
    ~CDAudioManager() override;
    bool init(int mode);

    void setMode(int mode);
    int mode() const { return _mode; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionSetActive(bool active);
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool audioSessionActive() const { return _audioSessionActive; }

    CDLongAudioSource* audioSourceForChannel(int channel) const;
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    CDSoundEngine* soundEngine() const { return _soundEngine; }
    CDLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    void preloadBackgroundMusic(const std::string& filePath);
    // Loads channel 0 and plays it only when music may sound (the mode allows
    // it and the manager is not muted).
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void rewindBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;

    // Called with no argument when channel 0 finishes; the listener is not retained.
    void setBackgroundMusicCompletionListener(void* listener, std::function<void()> selector);

    void setResignBehavior(int resignBehavior, bool autoHandle);
    int resignBehavior() const { return _resignBehavior; }
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // Session messages.
    void beginInterruption() override;
    void endInterruption() override;
    void audioSessionInterrupted();
    // Never blocks: refused activations are tried again from the main loop
    // every 0.5 s, at most 10 times.
    void audioSessionResumed();
    bool interrupted() const { return _interrupted; }
    void badAlContextHandler();

    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;

private:
    void retryActivation();
    void finishResume();
    void cancelActivationRetries();

    CDSoundEngine* _soundEngine = nullptr;
    CDLongAudioSource* _backgroundMusic = nullptr;
    std::vector<CDLongAudioSource*> _audioSourceChannels;
    std::string _audioSessionCategory;
    bool _audioWasPlayingAtStartup = false;
    int _mode = kCDModeEffectsAndMusicUnlessOtherAudio;
    std::function<void()> _backgroundMusicCompletionSelector;
    void* _backgroundMusicCompletionListener = nullptr;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = kCDResignDoNothing;
    int _activationRetriesLeft = 0;
};

} // namespace KilnAudio
