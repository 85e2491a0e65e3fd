/*
 * Runs the id-based engine on the main thread. init opens the OpenAL device and context, generates
 * the sources and starts the worker pool. play2d then claims a free source, makes or reuses the
 * path's AudioCache and records a player under a new id. The player starts in _play2d, which the
 * cache's dispatcher runs through the scheduler once decoding settles. Failures are queued in
 * _removeAudioIDs and _removeCaches and drained by update, which also ends players whose sources
 * have stopped. The weak _alive token keeps dispatched work from running after shutdown.
 */
#include "audio/openal/AudioEngineImpl.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/AudioEngine.h"
#include "audio/openal/AudioCache.h"
#include "audio/openal/AudioEngineThreadPool.h"
#include "audio/openal/AudioPlayer.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform/FileUtils.h"

namespace kiln::experimental {

namespace {

// These are file-wide rather than per engine; shutdown sets them back to null so a later init
// opens them again.
ALCdevice* s_ALDevice = nullptr;
ALCcontext* s_ALContext = nullptr;

constexpr int kWorkerThreads = 6;
const char* const kUpdateKey = "AudioEngine";

} // namespace

AudioEngineImpl::AudioEngineImpl() = default;

AudioEngineImpl::~AudioEngineImpl() { shutdown(); }

void AudioEngineImpl::shutdown() {
    // A second call, such as from the destructor after an explicit shutdown, does nothing.
    if (_shutDown) {
        return;
    }
    _shutDown = true;
    // Nothing a worker finishes later reaches this engine.
    _alive.reset();
    // Workers first: nothing may decode into a context that is going away.
    for (auto& entry : _audioCaches) {
        // stopDecoding only sets a flag; destroy, by joining the workers, is what waits for
        // running decodes to return.
        entry.second->stopDecoding();
    }
    if (_threadPool) {
        _threadPool->destroy();
        delete _threadPool;
        _threadPool = nullptr;
    }
    // Players go while the context is still current, since their destructors stop sources and
    // delete stream buffers.
    _audioPlayers.clear();
    if (s_ALContext) {
        alDeleteSources(kMaxSources, _alSources);
        // Caches are cleared while the context is current so that their alDeleteBuffers calls
        // reach it.
        _audioCaches.clear();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s_ALContext);
        s_ALContext = nullptr;
    }
    // Covers the case without a context; otherwise the map is already empty.
    _audioCaches.clear();
    if (s_ALDevice) {
        alcCloseDevice(s_ALDevice);
        s_ALDevice = nullptr;
    }
    if (_scheduler) {
        _scheduler->unschedule(kUpdateKey, this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    // true means update is not scheduled, so a new play schedules it again.
    _lazyInitLoop = true;
}

bool AudioEngineImpl::init() {
    // Finished loads and players reach the game through the director's scheduler.
    kiln::CoreServices* services = kiln::CoreServices::get();
    // This is checked before any OpenAL object exists. A later failure leaves the device or
    // context open for shutdown to close.
    if (!services) {
        kiln::log("AudioEngineImpl::init: no director to schedule on");
        return false;
    }
    s_ALDevice = alcOpenDevice(nullptr);
    if (!s_ALDevice) {
        return false;
    }
    alGetError();
    s_ALContext = alcCreateContext(s_ALDevice, nullptr);
    if (!s_ALContext) {
        return false;
    }
    alcMakeContextCurrent(s_ALContext);
    alGenSources(kMaxSources, _alSources);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        kiln::log("%s:generating sources fail! error = %x", __PRETTY_FUNCTION__, error);
        return false;
    }
    // Every generated source starts free; the map is keyed by OpenAL's source name, not by array
    // index.
    for (unsigned int source : _alSources) {
        _alSourceUsed[source] = false;
    }
    _threadPool = new AudioEngineThreadPool(kWorkerThreads);
    _scheduler = services->getScheduler();
    _scheduler->retain();
    // The token is made last; dispatched work runs only while it exists.
    _alive = std::make_shared<char>();
    return true;
}

int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume) {
    // Without a device, because init was not run or failed, no id is given.
    if (!s_ALDevice) {
        return AudioEngine::INVAILD_AUDIO_ID;
    }
    unsigned int source = 0;
    bool found = false;
    // Takes the first free source in _alSources order, so at most 32 ids hold sources at once.
    for (unsigned int candidate : _alSources) {
        if (!_alSourceUsed[candidate]) {
            source = candidate;
            found = true;
            break;
        }
    }
    if (!found) {
        return AudioEngine::INVAILD_AUDIO_ID;
    }

    std::shared_ptr<AudioCache> cache;
    auto cached = _audioCaches.find(filePath);
    if (cached != _audioCaches.end()) {
        cache = cached->second;
    } else {
        std::weak_ptr<char> alive = _alive;
        kiln::Scheduler* scheduler = _scheduler;
        // The dispatcher captures the weak token and the scheduler pointer, not this, so a cache
        // can still dispatch after the engine is gone; its work is then skipped.
        auto dispatcher = [alive, scheduler](std::function<void()> work) {
            scheduler->performFunctionInKilnThread([alive, work = std::move(work)] {
                if (alive.lock()) {
                    work();
                }
            });
        };
        std::string fullPath = kiln::FileUtils::getInstance()->fullPathForFilename(filePath);
        cache = std::make_shared<AudioCache>(fullPath, dispatcher);
        _audioCaches[filePath] = cache;
        // One count per cache made; replaying a cached path adds none.
        ++_decodeCount;
        _threadPool->addTask([cache] { cache->readDataTask(); });
    }

    // Ids count up from 0 and are not reused within one engine.
    int audioID = _currentAudioID++;
    _audioPlayers[audioID] = std::make_unique<AudioPlayer>(source, filePath, loop, volume);
    std::weak_ptr<AudioCache> weakCache = cache;
    // The cache is held weakly so a callback waiting in the scheduler does not keep an uncached
    // file alive; if the cache is freed before the callback runs, it arrives as null and the id is
    // removed.
    cache->addCallbacks([this, weakCache, audioID] { _play2d(weakCache.lock(), audioID); });

    // The source is marked used now, before the file is ready, so the next play2d cannot take it.
    _alSourceUsed[source] = true;
    // The first play after an idle spell schedules update every 0.05 s.
    if (_lazyInitLoop) {
        _lazyInitLoop = false;
        _scheduler->schedule([this](float dt) { update(dt); }, this, kUpdateInterval, false, kUpdateKey);
    }
    return audioID;
}

void AudioEngineImpl::_play2d(const std::shared_ptr<AudioCache>& cache, int audioID) {
    // A failed decode leaves isReady false; both failures fall through to removal below.
    if (cache && cache->isReady()) {
        auto it = _audioPlayers.find(audioID);
        if (it == _audioPlayers.end()) {
            return;  // stopped while its file was being prepared
        }
        // A player whose start fails is ended at the next update like a finished one, including
        // its finish callback.
        if (it->second->play2d(cache)) {
            auto info = AudioEngine::_audioIDInfoMap.find(audioID);
            if (info != AudioEngine::_audioIDInfoMap.end()) {
                info->second.state = AudioEngine::AudioState::PLAYING;
            }
        } else {
            _removeAudioIDs.push_back(audioID);
        }
        return;
    }
    if (cache) {
        // Only a cache that exists but failed is queued, and it is queued weakly.
        _removeCaches.push_back(cache);
    }
    _removeAudioIDs.push_back(audioID);
}

void AudioEngineImpl::releaseSource(unsigned int source) {
    alSourceStop(source);
    // Detaching the buffer lets it be deleted and lets the next player attach its own.
    alSourcei(source, AL_BUFFER, 0);
    alGetError();
    _alSourceUsed[source] = false;
}

void AudioEngineImpl::finishPlayer(int audioID) {
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end()) {
        return;
    }
    // The entry is erased before the callback, so a callback that calls stop or play2d finds no
    // stale player. The player is destroyed before its source is released, so its refill thread
    // has stopped by then.
    std::unique_ptr<AudioPlayer> player = std::move(it->second);
    _audioPlayers.erase(it);
    std::string filePath = player->filePath();
    std::function<void(int, const std::string&)> callback = player->finishCallback();
    unsigned int source = player->source();
    player.reset();
    releaseSource(source);
    if (callback) {
        callback(audioID, filePath);
    }
    // An engine ended by the callback has no records left, and the ids it
    // gave are a new engine's again.
    if (!_shutDown) {
        AudioEngine::remove(audioID);
    }
}

void AudioEngineImpl::update(float) {
    std::vector<int> removeIDs;
    // Swapped out so that entries added while draining wait for the next update.
    removeIDs.swap(_removeAudioIDs);
    std::vector<std::weak_ptr<AudioCache>> removeCaches;
    removeCaches.swap(_removeCaches);
    for (int audioID : removeIDs) {
        finishPlayer(audioID);
    }
    for (const std::weak_ptr<AudioCache>& weak : removeCaches) {
        std::shared_ptr<AudioCache> failed = weak.lock();
        // A null lock means the cache is already gone. The search is linear because the map is
        // keyed by path.
        for (auto it = _audioCaches.begin(); failed && it != _audioCaches.end(); ++it) {
            if (it->second == failed) {
                _audioCaches.erase(it);
                break;
            }
        }
    }

    std::vector<int> finished;
    // Ids are collected first so finishPlayer's erase does not disturb this loop.
    for (const auto& entry : _audioPlayers) {
        if (entry.second->ready() && entry.second->isFinished()) {
            finished.push_back(entry.first);
        }
    }
    for (int audioID : finished) {
        finishPlayer(audioID);
    }

    // Stops the timer once nothing plays; the next play2d schedules it again.
    if (_audioPlayers.empty() && !_lazyInitLoop) {
        _lazyInitLoop = true;
        _scheduler->unschedule(kUpdateKey, this);
    }
}

AudioPlayer* AudioEngineImpl::player(int audioID) const {
    auto it = _audioPlayers.find(audioID);
    return it == _audioPlayers.end() ? nullptr : it->second.get();
}

std::shared_ptr<AudioCache> AudioEngineImpl::cache(const std::string& filePath) const {
    auto it = _audioCaches.find(filePath);
    return it == _audioCaches.end() ? nullptr : it->second;
}

int AudioEngineImpl::workerCount() const { return _threadPool ? _threadPool->threadCount() : 0; }

void AudioEngineImpl::setVolume(int audioID, float volume) {
    AudioPlayer* p = player(audioID);
    if (!p) {
        return;
    }
    p->setVolumeValue(volume);
    // A player not yet started only stores the value; its play2d applies the stored volume.
    if (p->ready()) {
        alSourcef(p->source(), AL_GAIN, volume);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            kiln::log("%s: audio id = %d, error = %x", __PRETTY_FUNCTION__, audioID, error);
        }
    }
}

void AudioEngineImpl::setLoop(int audioID, bool loop) {
    AudioPlayer* p = player(audioID);
    if (!p) {
        return;
    }
    if (!p->ready()) {
        p->setLoopValue(loop);
        return;
    }
    // A streamed source is looped by its refill thread rewinding the file, not by AL_LOOPING.
    if (p->streaming()) {
        p->setLoop(loop);
        return;
    }
    p->setLoopValue(loop);
    alSourcei(p->source(), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        kiln::log("%s: audio id = %d, error = %x", __PRETTY_FUNCTION__, audioID, error);
    }
}

bool AudioEngineImpl::pause(int audioID) {
    AudioPlayer* p = player(audioID);
    if (!p) {
        return false;
    }
    alSourcePause(p->source());
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        kiln::log("%s: audio id = %d, error = %x", __PRETTY_FUNCTION__, audioID, error);
        return false;
    }
    return true;
}

bool AudioEngineImpl::resume(int audioID) {
    AudioPlayer* p = player(audioID);
    if (!p) {
        return false;
    }
    alSourcePlay(p->source());
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        kiln::log("%s: audio id = %d, error = %x", __PRETTY_FUNCTION__, audioID, error);
        return false;
    }
    return true;
}

bool AudioEngineImpl::stop(int audioID) {
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end()) {
        return false;
    }
    bool ok = true;
    unsigned int source = it->second->source();
    // Only a started player has a playing source to stop. Its finish callback is not run.
    if (it->second->ready()) {
        alSourceStop(source);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            kiln::log("%s: audio id = %d, error = %x", __PRETTY_FUNCTION__, audioID, error);
            ok = false;
        }
    }
    // Erasing destroys the player, which joins any refill thread before the source is released.
    _audioPlayers.erase(it);
    releaseSource(source);
    return ok;
}

void AudioEngineImpl::stopAll() {
    // No finish callbacks run, and every source is released, including idle ones.
    _audioPlayers.clear();
    for (unsigned int source : _alSources) {
        releaseSource(source);
    }
}

float AudioEngineImpl::getDuration(int audioID) {
    AudioPlayer* p = player(audioID);
    return p && p->ready() ? p->cache()->duration() : AudioEngine::TIME_UNKNOWN;
}

float AudioEngineImpl::getCurrentTime(int audioID) {
    AudioPlayer* p = player(audioID);
    if (!p || !p->ready()) {
        return 0.0f;
    }
    // A streamed player reports the time its refill thread counts in 0.1 s steps.
    if (p->streaming()) {
        return p->currentTime();
    }
    ALfloat seconds = 0.0f;
    alGetSourcef(p->source(), AL_SEC_OFFSET, &seconds);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        kiln::log("%s, audio id:%d,error code:%x", __PRETTY_FUNCTION__, audioID, error);
    }
    return seconds;
}

bool AudioEngineImpl::setCurrentTime(int audioID, float time) {
    AudioPlayer* p = player(audioID);
    if (!p || !p->ready()) {
        return false;
    }
    if (p->streaming()) {
        return p->setTime(time);
    }
    const AudioCache& cache = *p->cache();
    // Applies only when the whole file is not in the buffer. For example, at 44100 Hz stereo, 2 s
    // needs 352800 bytes read.
    if (cache.bytesRead() != cache.dataSize() &&
        static_cast<double>(time) * cache.sampleRate() * cache.bytesPerFrame() > cache.bytesRead()) {
        kiln::log("%s: audio id = %d", __PRETTY_FUNCTION__, audioID);
        return false;
    }
    alSourcef(p->source(), AL_SEC_OFFSET, time);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        kiln::log("%s: audio id = %d, error = %x", __PRETTY_FUNCTION__, audioID, error);
        return false;
    }
    return true;
}

void AudioEngineImpl::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback) {
    if (AudioPlayer* p = player(audioID)) {
        p->setFinishCallback(callback);
    }
}

void AudioEngineImpl::uncache(const std::string& filePath) {
    auto it = _audioCaches.find(filePath);
    if (it != _audioCaches.end()) {
        // A running decode ends at its next step; players already holding the cache keep it
        // through their shared pointers.
        it->second->stopDecoding();
        _audioCaches.erase(it);
    }
}

void AudioEngineImpl::uncacheAll() {
    for (auto& entry : _audioCaches) {
        entry.second->stopDecoding();
    }
    _audioCaches.clear();
}

} // namespace kiln::experimental
