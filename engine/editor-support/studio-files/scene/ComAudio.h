#pragma once

#include <string>
#include <vector>

#include "scene/Component.h"

namespace kiln {
class Ref;
}

namespace kilnstudio {

// A sound file with a loop flag, and a front to the simple audio engine that
// every audio component shares.
class ComAudio : public kiln::Component {
public:
    static ComAudio* create();
    static kiln::Ref* createInstance();

    ~ComAudio() override;

    bool init() override;
    void onEnter() override;
    // Stops the music and the effects this component started.
    void onExit() override;
    bool serialize(void* r) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    void end();
    void preloadBackgroundMusic(const char* path);
    void playBackgroundMusic(const char* path, bool loop);
    void playBackgroundMusic(const char* path);
    void playBackgroundMusic();
    void stopBackgroundMusic(bool releaseData);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect(const char* path, bool loop);
    unsigned int playEffect(const char* path);
    unsigned int playEffect();
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* path);
    void unloadEffect(const char* path);

    void setFile(const char* file);
    const char* getFile();
    void setLoop(bool loop);
    bool isLoop();

    // The component whose music plays now (the last to start it), or null.
    static ComAudio* musicOwner();

protected:
    ComAudio();

private:
    std::string _file;
    bool _loop = false;
    // Effects this component started, so that removing it stops only those.
    std::vector<unsigned int> _effectIds;
};

} // namespace kilnstudio
