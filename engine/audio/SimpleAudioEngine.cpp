/*
 * The public sound API: a lazily created object whose methods resolve C-string paths through
 * FileUtils, clamp volumes on the way in, and forward to the platform engine that shared() builds
 * on demand. end deletes this object and tears the platform side down, so any later call rebuilds
 * the platform engine through shared().
 */
#include "audio/SimpleAudioEngine.h"

#include <cmath>
#include <new>
#include <string>

#include "audio/PlatformSimpleAudioEngine.h"
#include "core/ScriptEngineManager.h"
#include "platform/FileUtils.h"

namespace KilnAudio {

namespace {

// Created by getInstance with nothrow new, so it stays null if allocation fails; end deletes it.
SimpleAudioEngine* s_pEngine = nullptr;

platform::SimpleAudioEngine* shared() { return platform::SimpleAudioEngine::sharedEngine(); }

std::string fullPath(const char* filePath) {
    // A null path becomes an empty name. Without FileUtils the name is passed on unresolved.
    std::string name = filePath ? filePath : "";
    kiln::FileUtils* fileUtils = kiln::FileUtils::getInstance();
    return fileUtils ? fileUtils->fullPathForFilename(name) : name;
}

float clampVolume(float volume) {
    // NaN and anything from 1 up give 1, and anything at or below 0 gives 0: 1.7 gives 1, −0.2
    // gives 0, and 0.4 stays 0.4.
    if (std::isnan(volume) || volume >= 1.0f) {
        return 1.0f;
    }
    return volume <= 0.0f ? 0.0f : volume;
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (!s_pEngine) {
        s_pEngine = new (std::nothrow) SimpleAudioEngine();
    }
    return s_pEngine;
}

void SimpleAudioEngine::end() {
    if (s_pEngine) {
        // Scripts keep the instance as plain userdata; it may end from C++
        // (a scene component's end, the scene reader's destroyInstance).
        kiln::ScriptEngineManager::plainObjectDying(s_pEngine);
        delete s_pEngine;
        s_pEngine = nullptr;
    }
    // Runs even when there is no instance, so the platform side is torn down in either case.
    platform::SimpleAudioEngine::end();
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    shared()->preloadBackgroundMusic(fullPath(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    shared()->playBackgroundMusic(fullPath(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool) { shared()->stopBackgroundMusic(); }

void SimpleAudioEngine::pauseBackgroundMusic() { shared()->pauseBackgroundMusic(); }

void SimpleAudioEngine::resumeBackgroundMusic() { shared()->resumeBackgroundMusic(); }

void SimpleAudioEngine::rewindBackgroundMusic() { shared()->rewindBackgroundMusic(); }

bool SimpleAudioEngine::willPlayBackgroundMusic() { return shared()->willPlayBackgroundMusic(); }

bool SimpleAudioEngine::isBackgroundMusicPlaying() { return shared()->isBackgroundMusicPlaying(); }

// Volumes are clamped only when set; reads return whatever the platform side reports.
float SimpleAudioEngine::getBackgroundMusicVolume() { return shared()->backgroundMusicVolume(); }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    shared()->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume() { return shared()->effectsVolume(); }

void SimpleAudioEngine::setEffectsVolume(float volume) { shared()->setEffectsVolume(clampVolume(volume)); }

// Pitch, pan and gain pass through unclamped; only the path is resolved here.
unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    return shared()->playEffect(fullPath(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) { shared()->pauseEffect(soundId); }

void SimpleAudioEngine::pauseAllEffects() { shared()->pauseAllEffects(); }

void SimpleAudioEngine::resumeEffect(unsigned int soundId) { shared()->resumeEffect(soundId); }

void SimpleAudioEngine::resumeAllEffects() { shared()->resumeAllEffects(); }

void SimpleAudioEngine::stopEffect(unsigned int soundId) { shared()->stopEffect(soundId); }

void SimpleAudioEngine::stopAllEffects() { shared()->stopAllEffects(); }

void SimpleAudioEngine::preloadEffect(const char* filePath) { shared()->preloadEffect(fullPath(filePath)); }

void SimpleAudioEngine::unloadEffect(const char* filePath) { shared()->unloadEffect(fullPath(filePath)); }

} // namespace KilnAudio
