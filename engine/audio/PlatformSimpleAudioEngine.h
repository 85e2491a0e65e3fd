#pragma once

#include <string>

#include "audio/CDAudioInterrupt.h"
#include "core/Ref.h"

namespace KilnAudio {
class CDSoundSource;
}

namespace KilnAudio::platform {

// The platform side of the simple audio engine: a singleton that forwards
// music to the audio manager and effects to its sound engine, through a
// buffer manager of its own. Paths reach it already resolved. Main thread.
class SimpleAudioEngine : public kiln::Ref, public CDAudioInterruptProtocol {
public:
    static SimpleAudioEngine* sharedEngine();
    // Tears down the manager (and with it the sound engine) and this layer;
    // the next `sharedEngine` builds everything again.
    static void end();

    bool init();
    ~SimpleAudioEngine() override;

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    unsigned int playEffect(const std::string& filePath, bool loop);
    unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    // A source of group 0 holding the file's buffer, for the caller to
    // control (autoreleased), or null.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    SimpleAudioEngine() = default;

    bool _mute = false;
    bool _enabled = true;
};

} // namespace KilnAudio::platform
