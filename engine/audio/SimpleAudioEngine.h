#pragma once

namespace KilnAudio {

// The engine's everyday sound interface: one background music track and any
// number of short effects. Every operation resolves its file name through
// `FileUtils` and forwards to the platform side. Main thread only.
class SimpleAudioEngine {
public:
    // Created on first use; null only when it cannot be allocated.
    static SimpleAudioEngine* getInstance();
    // Destroys this object and tears down the platform side, which the next
    // use builds again.
    static void end();

    virtual ~SimpleAudioEngine();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // `releaseData` is ignored: the music stays loaded.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    // Clamped to 0..1; not a number gives 1.
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    // The OpenAL source name playing the effect, or 0xFEEDBAB (refused: the
    // file did not load, effects are off) or 0xFEEDFAC (no source).
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                    float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

protected:
    SimpleAudioEngine() = default;
};

} // namespace KilnAudio
