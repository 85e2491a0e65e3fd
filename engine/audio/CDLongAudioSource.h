#pragma once

#include <string>

#include "audio/CDAudioInterrupt.h"
#include "audio/platform/FileAudioPlayer.h"
#include "core/Ref.h"

namespace KilnAudio {

class CDLongAudioSource;

constexpr int kCDLongAudioUnloaded = 0;
constexpr int kCDLongAudioLoaded = 1;

// What a long-audio channel tells its delegate (all optional).
class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) {}
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource* audioSource) {}
};

// One long-audio channel: owns the file player of the file it loaded (a new
// player per file) and keeps volume, mute, loops and its paused and stopped
// flags across loads. Main thread only.
class CDLongAudioSource : public kiln::Ref,
                          public CDAudioInterruptProtocol,
                          public platform::FileAudioPlayerDelegate {
public:
    CDLongAudioSource() = default;
    ~CDLongAudioSource() override;

    // Loading the file already loaded restarts it from the beginning (when
    // enabled); a file whose player could not be made is tried again.
    void load(const std::string& filePath);
    // As `load`, except that the same file is only taken back to its start,
    // stopped, when `restartSameFile` is false.
    void load(const std::string& filePath, bool restartSameFile);
    void play();
    void stop();
    void pause();
    // Stopped channels do not resume.
    void resume();
    void rewind();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    long numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long numberOfLoops);

    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    int state() const { return _state; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    CDLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    platform::FileAudioPlayer* audioSourcePlayer() const { return _audioSourcePlayer; }
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }

    // Resigning and becoming active (the audio manager's resign behaviour).
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool systemPaused) { _systemPaused = systemPaused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double seconds) { _systemPauseLocation = seconds; }

    // Player messages.
    void audioPlayerDidFinishPlaying(platform::FileAudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(platform::FileAudioPlayer* player) override;
    void audioPlayerEndInterruption(platform::FileAudioPlayer* player) override;

private:
    void releasePlayer();

    platform::FileAudioPlayer* _audioSourcePlayer = nullptr;
    std::string _audioSourceFilePath;
    long _numberOfLoops = 0;
    float _volume = 1.0f;
    CDLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    int _state = kCDLongAudioUnloaded;
};

} // namespace KilnAudio
