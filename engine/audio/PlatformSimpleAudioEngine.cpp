/*
 * A process-wide audio layer built lazily under a recursive class lock. The first sharedEngine
 * call takes the audio manager's singleton and its sound engine, creates a buffer manager over
 * that engine, and registers end to run when workers stop. Music calls go to the manager. Effect
 * calls go through the buffer manager, which turns a path into a buffer id, and then to the sound
 * engine in group 0. The four file-level pointers are shared state: end releases what this layer
 * created, and the engine's destructor nulls the other three, so the next sharedEngine rebuilds
 * everything.
 */
#include "audio/PlatformSimpleAudioEngine.h"

#include <mutex>

#include "audio/CDAudioManager.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/openal/CDBufferManager.h"
#include "audio/openal/CDSoundEngine.h"
#include "audio/openal/CDSoundSource.h"
#include "core/CoreServices.h"

namespace KilnAudio::platform {

namespace {

// Recursive, so a thread that already holds it may take it again; as a function-local static it is
// built on first use.
std::recursive_mutex& classLock() {
    static std::recursive_mutex s_lock;
    return s_lock;
}

// s_sharedEngine and s_bufferManager are created here and released in end. s_am and s_soundEngine
// come from the manager and are only cleared, never released.
SimpleAudioEngine* s_sharedEngine = nullptr;
CDAudioManager* s_am = nullptr;
CDSoundEngine* s_soundEngine = nullptr;
CDBufferManager* s_bufferManager = nullptr;

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (!s_sharedEngine) {
        auto* engine = new SimpleAudioEngine();
        engine->init();
        s_sharedEngine = engine;
        // The engine's players and loaders have threads that call OpenAL.
        kiln::CoreServices::addWorkerStop(&KilnAudio::SimpleAudioEngine::end);
    }
    return s_sharedEngine;
}

void SimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    s_am = nullptr;
    CDAudioManager::end();
    // The buffer manager is released before the engine because the engine's destructor nulls this
    // pointer without releasing it.
    KILN_SAFE_RELEASE_NULL(s_bufferManager);
    KILN_SAFE_RELEASE_NULL(s_sharedEngine);
}

bool SimpleAudioEngine::init() {
    s_am = CDAudioManager::sharedManager();
    // Effects share the manager's sound engine; only the buffer manager is created here.
    s_soundEngine = s_am->soundEngine();
    s_bufferManager = new CDBufferManager();
    s_bufferManager->initWithEngine(s_soundEngine);
    _mute = false;
    _enabled = true;
    return true;
}

SimpleAudioEngine::~SimpleAudioEngine() {
    s_am = nullptr;
    s_soundEngine = nullptr;
    s_bufferManager = nullptr;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) { s_am->preloadBackgroundMusic(filePath); }

// Without a loop argument the music loops.
void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) { s_am->playBackgroundMusic(filePath, true); }

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    s_am->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() { s_am->stopBackgroundMusic(); }

void SimpleAudioEngine::pauseBackgroundMusic() { s_am->pauseBackgroundMusic(); }

void SimpleAudioEngine::resumeBackgroundMusic() { s_am->resumeBackgroundMusic(); }

void SimpleAudioEngine::rewindBackgroundMusic() { s_am->rewindBackgroundMusic(); }

bool SimpleAudioEngine::isBackgroundMusicPlaying() { return s_am->isBackgroundMusicPlaying(); }

bool SimpleAudioEngine::willPlayBackgroundMusic() { return s_am->willPlayBackgroundMusic(); }

float SimpleAudioEngine::backgroundMusicVolume() { return s_am->backgroundMusic()->volume(); }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) { s_am->backgroundMusic()->setVolume(volume); }

float SimpleAudioEngine::effectsVolume() { return s_am->soundEngine()->masterGain(); }

void SimpleAudioEngine::setEffectsVolume(float volume) { s_am->soundEngine()->setMasterGain(volume); }

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                           float gain) {
    // -1 means the file gave no buffer, and kCDPlayRefused is returned without touching the sound
    // engine. Otherwise the sound engine's result for group 0 is returned as it is.
    int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) {
        return kCDPlayRefused;
    }
    return s_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) { s_soundEngine->stopSound(soundId); }

void SimpleAudioEngine::pauseEffect(unsigned int soundId) { s_soundEngine->pauseSound(soundId); }

void SimpleAudioEngine::resumeEffect(unsigned int soundId) { s_soundEngine->resumeSound(soundId); }

void SimpleAudioEngine::stopAllEffects() { s_soundEngine->stopAllSounds(); }

void SimpleAudioEngine::pauseAllEffects() { s_soundEngine->pauseAllSounds(); }

void SimpleAudioEngine::resumeAllEffects() { s_soundEngine->resumeAllSounds(); }

// Makes the same buffer lookup as playEffect and discards the result.
void SimpleAudioEngine::preloadEffect(const std::string& filePath) { s_bufferManager->bufferForFile(filePath, true); }

void SimpleAudioEngine::unloadEffect(const std::string& filePath) { s_bufferManager->releaseBufferForFile(filePath); }

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) {
        return nullptr;
    }
    return s_soundEngine->soundSourceForSound(soundId, 0);
}

void SimpleAudioEngine::setMute(bool mute) {
    // Only a change reaches the manager; setting the same value twice calls it once.
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    s_am->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    s_am->setEnabled(enabled);
}

} // namespace KilnAudio::platform
