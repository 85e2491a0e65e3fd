/*
 * Wraps the simple audio engine, which every component shares, for one component that holds a
 * sound file and a loop flag. A file-level pointer records which component last started background
 * music, so that removing a component stops the music only when that component owns it. Each
 * component also keeps the ids of the effects it played, so that it stops only those. serialize
 * reads a scene entry and, by class name, either preloads and plays background music or preloads
 * an effect. Each engine call is skipped when no engine instance exists.
 */
#include "editor-support/studio-files/scene/ComAudio.h"

#include <algorithm>
#include <new>

#include "audio/SimpleAudioEngine.h"
#include "core/CreateAutoreleased.h"
#include "core/TextNumbers.h"
#include "editor-support/studio-files/scene/SceneEntryReading.h"
#include "editor-support/studio-files/scene/SerializeData.h"
#include "platform/FileUtils.h"

using KilnAudio::SimpleAudioEngine;

namespace kilnstudio {

namespace {

// The last component to start background music. The destructor, onExit, stopBackgroundMusic and
// end clear it, so it is not left pointing at a destroyed component.
ComAudio* s_musicOwner = nullptr;

SimpleAudioEngine* engine() { return SimpleAudioEngine::getInstance(); }

// Turns a null path into an empty string before it reaches the engine or _file.
const char* text(const char* path) { return path ? path : ""; }

} // namespace

ComAudio::ComAudio() { _name = "CCComAudio"; }

ComAudio::~ComAudio() {
    if (s_musicOwner == this) {
        s_musicOwner = nullptr;
    }
}

ComAudio* ComAudio::create() { return kiln::createAutoreleased(new (std::nothrow) ComAudio(), &ComAudio::init); }

kiln::Ref* ComAudio::createInstance() { return create(); }

ComAudio* ComAudio::musicOwner() { return s_musicOwner; }

bool ComAudio::init() { return true; }

void ComAudio::onEnter() {}

void ComAudio::onExit() {
    // The engine is shared by every audio component: removing one must not
    // silence what the others play.
    if (s_musicOwner == this) {
        s_musicOwner = nullptr;
        if (SimpleAudioEngine* audio = engine()) {
            audio->stopBackgroundMusic(true);
        }
    }
    std::vector<unsigned int> ids;
    // Swapping the ids out first leaves _effectIds empty even when no engine is available to stop
    // them.
    ids.swap(_effectIds);
    if (SimpleAudioEngine* audio = engine()) {
        for (unsigned int id : ids) {
            audio->stopEffect(id);
        }
    }
}

bool ComAudio::isEnabled() const { return _enabled; }

void ComAudio::setEnabled(bool enabled) { _enabled = enabled; }

bool ComAudio::serialize(void* r) {
    ComponentEntry entry;
    if (!scenefile::readComponentEntry(static_cast<SerializeData*>(r), 4, entry)) {
        return false;
    }
    // An entry without a JSON object came from the binary form.
    const bool binary = entry.json == nullptr;
    if (!entry.hasClassName || !entry.hasFileData || !entry.hasPath || entry.resourceType != 0) {
        return false;
    }
    bool loop = false;
    if (binary) {
        if (const char* value = scenefile::valueOf(entry.loader, scenefile::childAt(entry.children, entry.childCount, 5))) {
            // In the binary form the loop flag is the text of child 5, read as an integer; when no
            // value is found, loop stays false.
            loop = kiln::textnum::readInt(value) != 0;
        }
    } else {
        auto it = entry.json->FindMember("loop");
        // In JSON only an integer loop member counts; a missing or non-integer member means no
        // loop.
        loop = it != entry.json->MemberEnd() && it->value.IsInt() && it->value.GetInt() != 0;
    }
    setName(entry.hasName ? entry.name : entry.className);
    // A binary entry may name no file: the component is kept, silent.
    if (entry.path.empty()) {
        // A JSON entry with an empty path fails.
        return binary;
    }
    const std::string path = kiln::FileUtils::getInstance()->fullPathForFilename(entry.path);
    if (entry.className == "CCBackgroundAudio") {
        // For example, CCBackgroundAudio with loop 1: the preload resets loop to false, so setLoop
        // must come after it to restore the flag, and then the music starts and this component
        // becomes the owner.
        preloadBackgroundMusic(path.c_str());
        setLoop(loop);
        playBackgroundMusic(path.c_str(), loop);
    } else if (entry.className == "CCComAudio") {
        preloadEffect(path.c_str());
    } else {
        // Unknown class names are accepted only in the binary form.
        return binary;
    }
    return true;
}

void ComAudio::end() {
    // Forgets the owner and this component's effect ids before shutting down the shared engine
    // itself.
    s_musicOwner = nullptr;
    _effectIds.clear();
    SimpleAudioEngine::end();
}

void ComAudio::preloadBackgroundMusic(const char* path) {
    if (SimpleAudioEngine* audio = engine()) {
        audio->preloadBackgroundMusic(text(path));
    }
    // Records the path as this component's file and clears loop, even when no engine exists.
    setFile(path);
    setLoop(false);
}

void ComAudio::playBackgroundMusic(const char* path, bool loop) {
    if (SimpleAudioEngine* audio = engine()) {
        audio->playBackgroundMusic(text(path), loop);
        // Ownership moves only when an engine was there to play the music.
        s_musicOwner = this;
    }
}

void ComAudio::playBackgroundMusic(const char* path) { playBackgroundMusic(path, false); }

// Replays the stored file with the stored loop flag, as set by the preload calls or setFile and
// setLoop.
void ComAudio::playBackgroundMusic() { playBackgroundMusic(_file.c_str(), _loop); }

void ComAudio::stopBackgroundMusic(bool releaseData) {
    if (SimpleAudioEngine* audio = engine()) {
        audio->stopBackgroundMusic(releaseData);
    }
    // Clears ownership whichever component stops the music.
    s_musicOwner = nullptr;
}

void ComAudio::stopBackgroundMusic() { stopBackgroundMusic(false); }

void ComAudio::pauseBackgroundMusic() {
    if (SimpleAudioEngine* audio = engine()) {
        audio->pauseBackgroundMusic();
    }
}

void ComAudio::resumeBackgroundMusic() {
    if (SimpleAudioEngine* audio = engine()) {
        audio->resumeBackgroundMusic();
    }
}

void ComAudio::rewindBackgroundMusic() {
    if (SimpleAudioEngine* audio = engine()) {
        audio->rewindBackgroundMusic();
    }
}

bool ComAudio::willPlayBackgroundMusic() {
    SimpleAudioEngine* audio = engine();
    return audio && audio->willPlayBackgroundMusic();
}

bool ComAudio::isBackgroundMusicPlaying() {
    SimpleAudioEngine* audio = engine();
    return audio && audio->isBackgroundMusicPlaying();
}

float ComAudio::getBackgroundMusicVolume() {
    SimpleAudioEngine* audio = engine();
    return audio ? audio->getBackgroundMusicVolume() : 0.0f;
}

void ComAudio::setBackgroundMusicVolume(float volume) {
    if (SimpleAudioEngine* audio = engine()) {
        audio->setBackgroundMusicVolume(volume);
    }
}

float ComAudio::getEffectsVolume() {
    SimpleAudioEngine* audio = engine();
    return audio ? audio->getEffectsVolume() : 0.0f;
}

void ComAudio::setEffectsVolume(float volume) {
    if (SimpleAudioEngine* audio = engine()) {
        audio->setEffectsVolume(volume);
    }
}

unsigned int ComAudio::playEffect(const char* path, bool loop) {
    SimpleAudioEngine* audio = engine();
    if (!audio) {
        // Returns 0 as the id when there is no engine.
        return 0;
    }
    // Plays at a fixed pitch of 1, pan of 0 and gain of 1.
    const unsigned int id = audio->playEffect(text(path), loop, 1.0f, 0.0f, 1.0f);
    // An id that the engine hands out again is recorded only once.
    if (std::find(_effectIds.begin(), _effectIds.end(), id) == _effectIds.end()) {
        _effectIds.push_back(id);
    }
    return id;
}

unsigned int ComAudio::playEffect(const char* path) { return playEffect(path, false); }

unsigned int ComAudio::playEffect() { return playEffect(_file.c_str(), _loop); }

void ComAudio::pauseEffect(unsigned int soundId) {
    if (SimpleAudioEngine* audio = engine()) {
        audio->pauseEffect(soundId);
    }
}

void ComAudio::pauseAllEffects() {
    if (SimpleAudioEngine* audio = engine()) {
        audio->pauseAllEffects();
    }
}

void ComAudio::resumeEffect(unsigned int soundId) {
    if (SimpleAudioEngine* audio = engine()) {
        audio->resumeEffect(soundId);
    }
}

void ComAudio::resumeAllEffects() {
    if (SimpleAudioEngine* audio = engine()) {
        audio->resumeAllEffects();
    }
}

void ComAudio::stopEffect(unsigned int soundId) {
    if (SimpleAudioEngine* audio = engine()) {
        audio->stopEffect(soundId);
    }
    // The erase-remove pass drops the id from this component's list even when no engine exists.
    _effectIds.erase(std::remove(_effectIds.begin(), _effectIds.end(), soundId), _effectIds.end());
}

void ComAudio::stopAllEffects() {
    if (SimpleAudioEngine* audio = engine()) {
        audio->stopAllEffects();
    }
    // Forgets every recorded id, since all effects were stopped.
    _effectIds.clear();
}

void ComAudio::preloadEffect(const char* path) {
    if (SimpleAudioEngine* audio = engine()) {
        audio->preloadEffect(text(path));
    }
    // As with music, the path becomes this component's file and loop is reset.
    setFile(path);
    setLoop(false);
}

void ComAudio::unloadEffect(const char* path) {
    if (SimpleAudioEngine* audio = engine()) {
        audio->unloadEffect(text(path));
    }
}

void ComAudio::setFile(const char* file) { _file = text(file); }

const char* ComAudio::getFile() { return _file.c_str(); }

void ComAudio::setLoop(bool loop) { _loop = loop; }

bool ComAudio::isLoop() { return _loop; }

} // namespace kilnstudio
