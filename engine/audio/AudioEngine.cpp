/*
 * Static bookkeeping for audio playback by id. play2d creates the implementation on first use and
 * checks the engine-wide and per-profile limits. It then has the implementation play the file and
 * records the new id in three places: its AudioInfo, the id list of its file path and its profile
 * helper's id list. Control calls look the id up first, reach the implementation only for known
 * ids and keep the cached loop, volume and state in step. stop, uncache and stopAll take an id out
 * of all three places, and end tears everything down.
 */
#include "audio/AudioEngine.h"

#include <cmath>
#include <new>

#include "audio/openal/AudioEngineImpl.h"
#include "core/CoreServices.h"
#include "core/EngineUtils.h"
#include "core/Log.h"
#include "core/ScriptEngineManager.h"
#include "platform/FileUtils.h"

namespace kiln::experimental {

const int AudioEngine::INVAILD_AUDIO_ID = -1;
const float AudioEngine::TIME_UNKNOWN = -1.0f;

// Live instances; the size of this map is what the engine-wide limit counts.
std::unordered_map<int, AudioEngine::AudioInfo> AudioEngine::_audioIDInfoMap;
// Ids per file path, newest first; each AudioInfo::filePath points at one of these keys.
std::unordered_map<std::string, std::list<int>> AudioEngine::_audioPathIDMap;
// Named profile helpers. None of these methods erases one, and unordered_map keeps element
// addresses stable, so AudioInfo::profileHelper stays valid.
std::unordered_map<std::string, AudioEngine::ProfileHelper> AudioEngine::_audioPathProfileHelperMap;
unsigned int AudioEngine::_maxInstances = 32;
AudioEngine::ProfileHelper* AudioEngine::_defaultProfileHelper = nullptr;
AudioEngineImpl* AudioEngine::_audioEngineImpl = nullptr;

namespace {

constexpr int kMaxInstancesLimit = 32;
// A minDelay at or below this counts as no delay, and a lastPlayTime at or below it counts as
// never played.
constexpr double kNoDelay = 0.0001;

double (*s_clock)() = nullptr;

// The test clock when one is set, otherwise the engine's time.
double now() { return s_clock ? s_clock() : kiln::utils::gettime(); }

} // namespace

void AudioEngine::setClockForTesting(double (*clock)()) { s_clock = clock; }

bool AudioEngine::lazyInit() {
    if (_audioEngineImpl) {
        return true;
    }
    // Nothrow allocation: on failure it returns false, and the next play tries again.
    auto* impl = new (std::nothrow) AudioEngineImpl();
    if (!impl) {
        return false;
    }
    if (!impl->init()) {
        impl->release();
        return false;
    }
    // Set only after init succeeds, so a failed init leaves nothing half-built.
    _audioEngineImpl = impl;
    // Its decoding and streaming threads call OpenAL: they end with the
    // engine, before OpenAL is unloaded at exit.
    kiln::CoreServices::addWorkerStop(&AudioEngine::end);
    return true;
}

void AudioEngine::end() {
    stopAll();
    // Named helpers keep their limits but count no instance once the implementation is gone.
    for (auto& entry : _audioPathProfileHelperMap) {
        entry.second.audioIDs.clear();
    }
    if (_audioEngineImpl) {
        _audioEngineImpl->shutdown();
        _audioEngineImpl->release();
        _audioEngineImpl = nullptr;
    }
    // Called before the delete, while the profile object still exists.
    if (_defaultProfileHelper) {
        // Scripts keep the default profile as plain userdata.
        ScriptEngineManager::plainObjectDying(&_defaultProfileHelper->profile);
    }
    delete _defaultProfileHelper;
    _defaultProfileHelper = nullptr;
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile) {
    if (!lazyInit()) {
        return INVAILD_AUDIO_ID;
    }
    kiln::FileUtils* fileUtils = kiln::FileUtils::getInstance();
    if (!fileUtils || !fileUtils->isFileExist(filePath)) {
        return INVAILD_AUDIO_ID;
    }
    // With no profile the default helper applies. It is null until getDefaultProfile creates it,
    // and until then no profile limit applies.
    ProfileHelper* helper = _defaultProfileHelper;
    // Any other profile is copied by name. Plays under one name share a helper, along with its
    // instance count and last play time, and the latest call's limits replace earlier ones.
    if (profile && (!_defaultProfileHelper || profile != &_defaultProfileHelper->profile)) {
        helper = &_audioPathProfileHelperMap[profile->name];
        helper->profile.name = profile->name;
        helper->profile.maxInstances = profile->maxInstances;
        helper->profile.minDelay = profile->minDelay;
    }
    // With the limit at 32, a 33rd live instance is refused.
    if (_audioIDInfoMap.size() >= _maxInstances) {
        kiln::log("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return INVAILD_AUDIO_ID;
    }
    if (helper) {
        if (helper->profile.maxInstances != 0 && helper->audioIDs.size() >= helper->profile.maxInstances) {
            kiln::log("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
            return INVAILD_AUDIO_ID;
        }
        // With minDelay 0.5, the last play at 10.0 and now 10.3: 0.3 <= 0.5, so the play is
        // refused.
        if (helper->profile.minDelay > kNoDelay && helper->lastPlayTime > kNoDelay &&
            now() - helper->lastPlayTime <= helper->profile.minDelay) {
            kiln::log("Fail to play %s cause by limited minimum delay", filePath.c_str());
            return INVAILD_AUDIO_ID;
        }
    }
    if (std::isnan(volume)) {
        volume = 1.0f;
    }
    // NaN has already become 1; -0.2 becomes 0 and 1.7 becomes 1.
    volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);

    // A refusal here records nothing and leaves the helper's last play time unchanged.
    int audioID = _audioEngineImpl->play2d(filePath, loop, volume);
    if (audioID == INVAILD_AUDIO_ID) {
        return INVAILD_AUDIO_ID;
    }
    // try_emplace reuses an existing path entry; node keys keep their address, which filePath
    // relies on.
    auto pathEntry = _audioPathIDMap.try_emplace(filePath).first;
    pathEntry->second.push_front(audioID);
    AudioInfo& info = _audioIDInfoMap[audioID];
    info.filePath = &pathEntry->first;
    info.volume = volume;
    info.loop = loop;
    // While an instance is INITIALIZING, pause and resume skip it, and the duration and time calls
    // answer unknown values.
    info.state = AudioState::INITIALIZING;
    info.duration = TIME_UNKNOWN;
    if (helper) {
        helper->lastPlayTime = now();
        helper->audioIDs.push_front(audioID);
        info.profileHelper = helper;
    }
    return audioID;
}

void AudioEngine::setLoop(int audioID, bool loop) {
    auto it = _audioIDInfoMap.find(audioID);
    // Unknown ids and unchanged values make no call to the implementation.
    if (it != _audioIDInfoMap.end() && it->second.loop != loop) {
        _audioEngineImpl->setLoop(audioID, loop);
        it->second.loop = loop;
    }
}

void AudioEngine::setVolume(int audioID, float volume) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end()) {
        return;
    }
    volume = std::isnan(volume) ? 1.0f : (volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume));
    // Compared after clamping: setting 1.5 when the volume is already 1 does nothing.
    if (it->second.volume != volume) {
        _audioEngineImpl->setVolume(audioID, volume);
        it->second.volume = volume;
    }
}

void AudioEngine::pause(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    // Only PLAYING moves to PAUSED, and resume makes only the reverse move.
    if (it != _audioIDInfoMap.end() && it->second.state == AudioState::PLAYING) {
        _audioEngineImpl->pause(audioID);
        it->second.state = AudioState::PAUSED;
    }
}

void AudioEngine::pauseAll() {
    for (auto& entry : _audioIDInfoMap) {
        if (entry.second.state == AudioState::PLAYING) {
            _audioEngineImpl->pause(entry.first);
            entry.second.state = AudioState::PAUSED;
        }
    }
}

void AudioEngine::resume(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end() && it->second.state == AudioState::PAUSED) {
        _audioEngineImpl->resume(audioID);
        it->second.state = AudioState::PLAYING;
    }
}

void AudioEngine::resumeAll() {
    for (auto& entry : _audioIDInfoMap) {
        if (entry.second.state == AudioState::PAUSED) {
            _audioEngineImpl->resume(entry.first);
            entry.second.state = AudioState::PLAYING;
        }
    }
}

void AudioEngine::stop(int audioID) {
    // Unknown ids, INVAILD_AUDIO_ID among them, are ignored.
    if (_audioIDInfoMap.count(audioID) != 0) {
        _audioEngineImpl->stop(audioID);
        remove(audioID);
    }
}

void AudioEngine::remove(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end()) {
        return;
    }
    if (it->second.profileHelper) {
        it->second.profileHelper->audioIDs.remove(audioID);
    }
    // Read before the erase, since the info holds only a pointer into the path map's key.
    auto path = _audioPathIDMap.find(*it->second.filePath);
    if (path != _audioPathIDMap.end()) {
        path->second.remove(audioID);
    }
    _audioIDInfoMap.erase(it);
}

void AudioEngine::stopAll() {
    if (!_audioEngineImpl) {
        return;
    }
    _audioEngineImpl->stopAll();
    // Helpers live in their own map, which is not cleared, so each id is taken out of its helper
    // before the instance maps are emptied.
    for (auto& entry : _audioIDInfoMap) {
        if (entry.second.profileHelper) {
            entry.second.profileHelper->audioIDs.remove(entry.first);
        }
    }
    _audioPathIDMap.clear();
    _audioIDInfoMap.clear();
}

void AudioEngine::uncache(const std::string& filePath) {
    auto path = _audioPathIDMap.find(filePath);
    if (path != _audioPathIDMap.end()) {
        // The id list is only read here; the whole path entry goes afterwards, so the infos'
        // filePath pointers stay valid during the loop.
        for (int audioID : path->second) {
            _audioEngineImpl->stop(audioID);
            auto info = _audioIDInfoMap.find(audioID);
            if (info != _audioIDInfoMap.end()) {
                if (info->second.profileHelper) {
                    info->second.profileHelper->audioIDs.remove(audioID);
                }
                _audioIDInfoMap.erase(info);
            }
        }
        _audioPathIDMap.erase(path);
    }
    if (_audioEngineImpl) {
        _audioEngineImpl->uncache(filePath);
    }
}

void AudioEngine::uncacheAll() {
    if (!_audioEngineImpl) {
        return;
    }
    stopAll();
    _audioEngineImpl->uncacheAll();
}

float AudioEngine::getDuration(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    // Unknown or still INITIALIZING instances report TIME_UNKNOWN without asking the
    // implementation.
    if (it == _audioIDInfoMap.end() || it->second.state == AudioState::INITIALIZING) {
        return TIME_UNKNOWN;
    }
    // Cached after the first known answer; an unknown answer is asked for again next time.
    if (it->second.duration == TIME_UNKNOWN) {
        it->second.duration = _audioEngineImpl->getDuration(audioID);
    }
    return it->second.duration;
}

bool AudioEngine::setCurrentTime(int audioID, float time) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioState::INITIALIZING) {
        return false;
    }
    return _audioEngineImpl->setCurrentTime(audioID, time);
}

float AudioEngine::getCurrentTime(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioState::INITIALIZING) {
        return 0.0f;
    }
    return _audioEngineImpl->getCurrentTime(audioID);
}

void AudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback) {
    if (_audioIDInfoMap.count(audioID) != 0) {
        _audioEngineImpl->setFinishCallback(audioID, callback);
    }
}

bool AudioEngine::setMaxAudioInstance(int maxInstances) {
    // 0 and 33 are refused and leave the current limit unchanged.
    if (maxInstances > 0 && maxInstances <= kMaxInstancesLimit) {
        _maxInstances = static_cast<unsigned int>(maxInstances);
        return true;
    }
    return false;
}

int AudioEngine::getMaxAudioInstance() { return static_cast<int>(_maxInstances); }

bool AudioEngine::isLoop(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end()) {
        return it->second.loop;
    }
    kiln::log("AudioEngine::isLoop-->The audio instance %d is non-existent", audioID);
    return false;
}

float AudioEngine::getVolume(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end()) {
        return it->second.volume;
    }
    kiln::log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
    return 0.0f;
}

AudioEngine::AudioState AudioEngine::getState(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    // A stopped or unknown id reads as ERROR.
    return it == _audioIDInfoMap.end() ? AudioState::ERROR : it->second.state;
}

AudioProfile* AudioEngine::getProfile(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end() && it->second.profileHelper) {
        return &it->second.profileHelper->profile;
    }
    return nullptr;
}

AudioProfile* AudioEngine::getDefaultProfile() {
    if (!_defaultProfileHelper) {
        // Created on first request and kept until end deletes it.
        _defaultProfileHelper = new ProfileHelper();
    }
    return &_defaultProfileHelper->profile;
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName) {
    auto it = _audioPathProfileHelperMap.find(profileName);
    return it == _audioPathProfileHelperMap.end() ? nullptr : &it->second.profile;
}

} // namespace kiln::experimental
